/*
 * Places a picture on the canvas: it converts a stored placement to and from JSON and builds the 4
 * x 4 matrices that apply it. Versions 5 and 4 share readCommon, while version 3 holds a finished
 * 2D matrix from which ReadJsonV3 recovers scale and offset. The compute methods then apply the
 * internal fit first and the user's transform second, turning about the canvas centre. The crop
 * values are only stored here and enter none of the matrices.
 */
#include "model/properties/CImageProperty.h"
#include "model/ProjectFileKeys.h"

#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTMedia.h"

#include <cfloat>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {
constexpr float kDegToRad = 0.017453292f;

// Multiplies from left to right, so the matrix listed first acts first on a point. Reordering a
// list changes the placement; an empty list gives the identity.
Matrix4x4 product(std::initializer_list<Matrix4x4> ms)
{
    Matrix4x4 r = IdentityMatrix4x4();
    for (const Matrix4x4& m : ms)
        r = MultiplyMatrix4x4(r, m);
    return r;
}

// Older projects give the fit as a fraction; a denominator that is not
// positive (damaged files) counts as 1 rather than an endless scale.
float zoomOf(const Json::Value& internal)
{
    const int num = internal.get(K::kInternalZoomNum, 0).asInt();
    int den = internal.get(K::kInternalZoomDen, 0).asInt();
    if (den <= 0)
        den = 1;
    // Both parts are cast before dividing, so 1 over 2 gives 0.5 and not 0. A missing numerator
    // reads as 0 and makes the zoom 0.
    return float(num) / float(den);
}

// A real number of the file as a float; one that a float cannot hold
// (1e300, which would become endless and save as nothing readable) reads
// as the missing value 0.
float imagePropertyFloatOf(const Json::Value& object, const char* key)
{
    const double d = object.get(key, 0.0).asDouble();
    // The range is tested on the double because converting an out-of-range double to float is
    // undefined.
    return std::isfinite(d) && std::fabs(d) <= double(FLT_MAX) ? float(d) : 0.0f;
}
} // namespace

Matrix4x4 IdentityMatrix4x4()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix4x4 MultiplyMatrix4x4(const Matrix4x4& a, const Matrix4x4& b)
{
    // The result is built in a separate array, so a caller may assign it back to one of the
    // operands, as product does.
    Matrix4x4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j]
                + a[i * 4 + 3] * b[3 * 4 + j];
    return r;
}

Matrix4x4 TranslationMatrix(float x, float y)
{
    Matrix4x4 m = IdentityMatrix4x4();
    // With row vectors the shift sits in the last row: (x, y, 0, 1) picks it up through its final
    // 1.
    m[12] = x;
    m[13] = y;
    return m;
}

Matrix4x4 ScaleMatrix(float sx, float sy)
{
    Matrix4x4 m = IdentityMatrix4x4();
    m[0] = sx;
    m[5] = sy;
    return m;
}

// A positive angle turns the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
Matrix4x4 RotationZMatrix(float degrees)
{
    const float s = std::sin(degrees * kDegToRad), c = std::cos(degrees * kDegToRad);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A positive angle turns the y axis towards the z axis, giving points the depth that
// PerspectiveMatrix later uses.
Matrix4x4 RotationXMatrix(float degrees)
{
    const float s = std::sin(degrees * kDegToRad), c = std::cos(degrees * kDegToRad);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

// A positive angle turns the z axis towards the x axis, so 90 degrees takes (1, 0, 0) to (0, 0,
// -1).
Matrix4x4 RotationYMatrix(float degrees)
{
    const float s = std::sin(degrees * kDegToRad), c = std::cos(degrees * kDegToRad);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

Matrix4x4 PerspectiveMatrix(float depth)
{
    Matrix4x4 m = IdentityMatrix4x4();
    // This makes w = 1 - z / depth. A point at z = depth / 2 gets w = 0.5 and, after the division
    // by w, lies twice as far from the origin.
    if (depth > 0)
        m[11] = -1.0f / depth;
    return m;
}

// The centre (cx, cy) is moved to the origin first, so scaling and rotation pivot on it.
// Perspective must come before the move back, or the picture would recede towards the canvas
// corner instead of the centre. The user's offset comes last and is therefore neither scaled nor
// rotated.
Matrix4x4 BuildLayerTransformMatrix(const ImageTransform& t, float cx, float cy, float depth)
{
    return product({TranslationMatrix(-cx, -cy), ScaleMatrix(t.xScale, t.yScale), RotationZMatrix(t.zRotate),
                    RotationXMatrix(t.xRotate), RotationYMatrix(t.yRotate), PerspectiveMatrix(depth),
                    TranslationMatrix(cx, cy), TranslationMatrix(t.xOffset, t.yOffset)});
}

// The same chain without the x and y rotations and the perspective, so w stays 1 and the result is
// a plain 2D mapping.
Matrix4x4 BuildFlatLayerTransformMatrix(const ImageTransform& t, float cx, float cy)
{
    return product({TranslationMatrix(-cx, -cy), ScaleMatrix(t.xScale, t.yScale), RotationZMatrix(t.zRotate),
                    TranslationMatrix(cx, cy), TranslationMatrix(t.xOffset, t.yOffset)});
}

QString CImageProperty::GetDisplayName() const
{
    // Annotation elements name it after their annotation property, which
    // arrives with the annotation element.
    CTElement* element = GetOwnerElement();
    // There is no element when the property was made without a controller or has outlived it; the
    // name is then empty.
    if (!element)
        return QString();
    // A media element's name is its file's full path; the panel shows the
    // file's name.
    if (const auto* media = dynamic_cast<const CTMedia*>(element))
        return media->GetFileName();
    return element->GetName();
}

// A source of another class, or the property itself, changes nothing. The owner link and the id
// are not copied, so the target stays with its own element.
void CImageProperty::CopyFrom(const CPropertyBase& other)
{
    auto* o = dynamic_cast<const CImageProperty*>(&other);
    if (!o || o == this)
        return;
    opacity = o->opacity;
    transform = o->transform;
    matrixWidth = o->matrixWidth;
    matrixHeight = o->matrixHeight;
    internalScaleX = o->internalScaleX;
    internalScaleY = o->internalScaleY;
    internalOffsetX = o->internalOffsetX;
    internalOffsetY = o->internalOffsetY;
    fitCanvasWidth = o->fitCanvasWidth;
    fitCanvasHeight = o->fitCanvasHeight;
}

void CImageProperty::CopyTransformFrom(const CImageProperty* other)
{
    // Null leaves the property as it is. The recorded matrix size is not copied either, since it
    // belongs with the internal fit that stays.
    if (!other)
        return;
    opacity = other->opacity;
    transform = other->transform;
}

// Writes the version 5 layout that ReadJson expects. The matrix size goes inside the transform
// object, although it is a member of the property itself, because readCommon looks for it there.
void CImageProperty::WriteJson(Json::Value& object) const
{
    Json::Value image(Json::objectValue);
    image[K::kOpacity] = double(opacity);
    Json::Value t(Json::objectValue);
    t[K::kXRotateValue] = double(transform.xRotate);
    t[K::kYRotateValue] = double(transform.yRotate);
    t[K::kZRotateValue] = double(transform.zRotate);
    t[K::kXOffset] = double(transform.xOffset);
    t[K::kYOffset] = double(transform.yOffset);
    t[K::kXScale] = double(transform.xScale);
    t[K::kYScale] = double(transform.yScale);
    t[K::kCropLeft] = double(transform.cropLeft);
    t[K::kCropTop] = double(transform.cropTop);
    t[K::kCropRight] = double(transform.cropRight);
    t[K::kCropBottom] = double(transform.cropBottom);
    t[K::kMatrixWidth] = matrixWidth;
    t[K::kMatrixHeight] = matrixHeight;
    image[K::kTransform] = t;
    Json::Value internal(Json::objectValue);
    internal[K::kInternalScaleX] = double(internalScaleX);
    internal[K::kInternalScaleY] = double(internalScaleY);
    internal[K::kInternalOffsetX] = internalOffsetX;
    internal[K::kInternalOffsetY] = internalOffsetY;
    image[K::kInternalDefault] = internal;
    object[K::kImage] = image;
}

// The versions differ in two places: version 5 holds opacity as a real number and one internal
// scale per axis, version 4 an integer opacity and a single zoom fraction for both axes.
void CImageProperty::readCommon(const Json::Value& image, int version)
{
    opacity = version == 5 ? imagePropertyFloatOf(image, K::kOpacity) : float(image.get(K::kOpacity, 0).asInt());
    // A placement without its "transform" object keeps the defaults rather
    // than reading zero scales, which would hide the picture for good.
    const Json::Value& t = image[K::kTransform];
    if (t.isObject()) {
        transform.xRotate = imagePropertyFloatOf(t, K::kXRotateValue);
        transform.yRotate = imagePropertyFloatOf(t, K::kYRotateValue);
        transform.zRotate = imagePropertyFloatOf(t, K::kZRotateValue);
        transform.xOffset = imagePropertyFloatOf(t, K::kXOffset);
        transform.yOffset = imagePropertyFloatOf(t, K::kYOffset);
        transform.xScale = imagePropertyFloatOf(t, K::kXScale);
        transform.yScale = imagePropertyFloatOf(t, K::kYScale);
        transform.cropLeft = imagePropertyFloatOf(t, K::kCropLeft);
        transform.cropTop = imagePropertyFloatOf(t, K::kCropTop);
        transform.cropRight = imagePropertyFloatOf(t, K::kCropRight);
        transform.cropBottom = imagePropertyFloatOf(t, K::kCropBottom);
        matrixWidth = t.get(K::kMatrixWidth, 0).asInt();
        matrixHeight = t.get(K::kMatrixHeight, 0).asInt();
    } else {
        // Only the user's transform is reset; matrixWidth and matrixHeight keep their values.
        transform = ImageTransform();
    }
    const Json::Value& internal = image[K::kInternalDefault];
    if (version == 5) {
        internalScaleX = imagePropertyFloatOf(internal, K::kInternalScaleX);
        internalScaleY = imagePropertyFloatOf(internal, K::kInternalScaleY);
    } else {
        internalScaleX = internalScaleY = zoomOf(internal);
    }
    internalOffsetX = internal.get(K::kInternalOffsetX, 0).asInt();
    internalOffsetY = internal.get(K::kInternalOffsetY, 0).asInt();
}

void CImageProperty::ReadJson(const Json::Value& object)
{
    // The lookup is on a const value, so a missing key yields a null value and adds nothing.
    // Without an image object the property stays unchanged.
    const Json::Value& image = object[K::kImage];
    if (image.isObject())
        readCommon(image, 5);
}

void CImageProperty::ReadJsonV4(const Json::Value& object)
{
    const Json::Value& image = object[K::kImage];
    if (image.isObject())
        readCommon(image, 4);
}

// Recovers the transform by comparing the frame's corners as the old matrix places them with the
// same corners under the zoom alone. The blend mode sits in the image entry of this version but
// belongs to the controller, so it is handed on when there is one.
void CImageProperty::ReadJsonV3(const Json::Value& object)
{
    const Json::Value& image = object[K::kImage];
    if (!image.isObject())
        return;
    if (CPropertyController* owner = GetOwner())
        owner->blendMode = image.get(K::kBlendMode, 0).asInt();
    const Json::Value& internal = image[K::kInternalDefault];
    const float k = zoomOf(internal);
    internalScaleX = internalScaleY = k;
    internalOffsetX = internal.get(K::kInternalOffsetX, 0).asInt();
    internalOffsetY = internal.get(K::kInternalOffsetY, 0).asInt();
    opacity = float(image.get(K::kOpacity, 0).asInt());

    const Json::Value& t = image[K::kTransform];
    const float m11 = imagePropertyFloatOf(t, K::kMatrix11), m12 = imagePropertyFloatOf(t, K::kMatrix12);
    const float m21 = imagePropertyFloatOf(t, K::kMatrix21), m22 = imagePropertyFloatOf(t, K::kMatrix22);
    const float m31 = imagePropertyFloatOf(t, K::kMatrix31), m32 = imagePropertyFloatOf(t, K::kMatrix32);
    const int w = t.get(K::kMatrixWidth, 0).asInt();
    const int h = t.get(K::kMatrixHeight, 0).asInt();
    struct P {
        float x, y;
    };
    auto map = [&](float x, float y) { return P{x * m11 + y * m21 + m31, x * m12 + y * m22 + m32}; };
    const float W = float(w), H = float(h);
    // The q points are the frame's corners after the stored matrix, the f points the same corners
    // after only the zoom k.
    const P q0 = map(0, H), q1 = map(W, H), q2 = map(W, 0), q3 = map(0, 0);
    const P f0{0, k * H}, f1{k * W, k * H}, f2{k * W, 0}, f3{0, 0};
    auto dist = [](P a, P b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); };
    const float fw = dist(f0, f1), fh = dist(f0, f3);
    // Starts from the defaults, so x and y rotation and the crop, which are not read here, hold no
    // earlier values.
    transform = ImageTransform();
    // A zero-sized frame has no scale to recover; keep 1 instead of dividing by 0.
    transform.xScale = fw > 0 ? dist(q0, q1) / fw : 1.0f;
    // Edge lengths do not depend on rotation, so their ratio is the scale alone. With a height of
    // 100, k = 0.5 and an unscaled matrix, it is 100 / 50 = 2, and 0.5 * 2 restores the full size.
    transform.yScale = fh > 0 ? dist(q0, q3) / fh : 1.0f;
    const P cq{(q0.x + q2.x) / 2, (q0.y + q2.y) / 2};
    const P cf{(f0.x + f2.x) / 2, (f0.y + f2.y) / 2};
    // Centres are compared because turning or scaling a picture about its centre leaves that point
    // in place. With centres at 80 and 25 and an internal offset of 10, the user's offset is 45.
    transform.xOffset = cq.x - cf.x - imagePropertyFloatOf(internal, K::kInternalOffsetX);
    transform.yOffset = cq.y - cf.y - imagePropertyFloatOf(internal, K::kInternalOffsetY);
    // The angle is taken from its own entry with the sign reversed, not derived from the matrix.
    transform.zRotate = -imagePropertyFloatOf(image, K::kRotation);
    matrixWidth = w;
    matrixHeight = h;
}

// Scales source pixels, shifts them by the internal offset and then applies the user's transform.
// With scale 0.5, offset 10 and a default transform, x = 100 lands on 60.
Matrix4x4 CImageProperty::ComputeFlatTransformMatrix(int canvasWidth, int canvasHeight) const
{
    return product({ScaleMatrix(internalScaleX, internalScaleY),
                    TranslationMatrix(float(internalOffsetX), float(internalOffsetY)),
                    BuildFlatLayerTransformMatrix(transform, float(canvasWidth) * 0.5f, float(canvasHeight) * 0.5f)});
}

Matrix4x4 CImageProperty::ComputeTransformMatrix(int w, int h, int canvasWidth, int canvasHeight) const
{
    float kx = internalScaleX, ky = internalScaleY;
    // A frame whose width and height both differ from the recorded size is rescaled to cover the
    // same area: recorded width 1920 and w = 960 double kx. The zero tests prevent a division by 0
    // and a scale of 0.
    if (w != 0 && h != 0 && matrixWidth != 0 && matrixHeight != 0 && w != matrixWidth && h != matrixHeight) {
        kx = kx * (float(matrixWidth) / float(w));
        ky = ky * (float(matrixHeight) / float(h));
    }
    // The viewing distance is twice the displayed width, so the perspective looks equally strong
    // at any size. It uses the corrected kx: w = 960, kx = 2 and xScale = 1 give 3840. A result of
    // 0 or less switches perspective off.
    const float depth = 2.0f * float(w) * kx * transform.xScale;
    return product({ScaleMatrix(kx, ky), TranslationMatrix(float(internalOffsetX), float(internalOffsetY)),
                    BuildLayerTransformMatrix(transform, float(canvasWidth) * 0.5f, float(canvasHeight) * 0.5f, depth)});
}
