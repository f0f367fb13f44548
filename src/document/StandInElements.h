#pragma once

#include "model/elements/CTElement.h"

#include <json/value.h>

// Kinds whose own classes are not in the model yet.  They keep what they
// cannot interpret of their project-file entry and write it back, so a
// load and save never drops an element or its settings.
class CTStandInElement : public CTElement {
public:
    CTStandInElement(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                     int typeCode);

    bool HasFreeDuration() const override { return true; }
    ElementPtr Clone() const override;
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    void Draw(QPainter& dc, QPoint origin) override;

// A member of its file entry the kind's own class will own (a library
    // item's "id", for one).
    void SetKeptValue(const char* key, const Json::Value& value) { kept_[key] = value; }

private:
    Json::Value kept_;
};
