#pragma once

#include "model/properties/CPropertyBase.h"

#include <array>

// 4 x 4 single-precision matrix, row by row, for row vectors (p' = p * M):
// in A * B, A applies first.
using Matrix4x4 = std::array<float, 16>;

Matrix4x4 IdentityMatrix4x4();
Matrix4x4 MultiplyMatrix4x4(const Matrix4x4& a, const Matrix4x4& b);
Matrix4x4 TranslationMatrix(float x, float y);
Matrix4x4 ScaleMatrix(float sx, float sy);
Matrix4x4 RotationZMatrix(float degrees);
Matrix4x4 RotationXMatrix(float degrees);
Matrix4x4 RotationYMatrix(float degrees);
// Identity when depth is not positive.
Matrix4x4 PerspectiveMatrix(float depth);

// The user's placement of a picture on the canvas.
struct ImageTransform {
    float xRotate = 0, yRotate = 0, zRotate = 0; // degrees
    float xOffset = 0, yOffset = 0;              // canvas pixels
    float xScale = 1, yScale = 1;
    float cropLeft = 0, cropTop = 0, cropRight = 1, cropBottom = 1; // fractions of the frame
    bool operator==(const ImageTransform&) const = default;
};

Matrix4x4 BuildLayerTransformMatrix(const ImageTransform& t, float cx, float cy, float depth);
Matrix4x4 BuildFlatLayerTransformMatrix(const ImageTransform& t, float cx, float cy);

// Where an element's picture sits on the canvas: opacity, the user's
// transform and the internal fit of the source frame into the canvas.
class CImageProperty : public CPropertyBase {
public:
    explicit CImageProperty(CPropertyController* owner) : CPropertyBase(owner) {}

    int GetPropertyType() const override { return PropertyTypeId::Image; }
    QString GetDisplayName() const override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    void CopyFrom(const CPropertyBase& other) override;
    // Opacity and the transform only; the internal fit stays.
    void CopyTransformFrom(const CImageProperty* other);

    Matrix4x4 ComputeFlatTransformMatrix(int canvasWidth, int canvasHeight) const;
    Matrix4x4 ComputeTransformMatrix(int frameWidth, int frameHeight, int canvasWidth, int canvasHeight) const;

    float opacity = 100;
    int matrixWidth = 0;
    int matrixHeight = 0;
    float internalScaleX = 1;
    float internalScaleY = 1;
    int internalOffsetX = 0;
    int internalOffsetY = 0;
    int fitCanvasWidth = 0;  // not stored in the project
    int fitCanvasHeight = 0; // not stored in the project
    ImageTransform transform;

private:
    void readCommon(const Json::Value& image, int version);
};
using ImagePropertyPtr = std::shared_ptr<CImageProperty>;
