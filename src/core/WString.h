#pragma once

#include <QString>

// The number of one of the program's fixed texts (see StringResources.h).
struct StringResourceId {
    unsigned id;
};

// A wide string that table rows fill either from text or from one of the
// program's fixed texts.  The two sources have their own constructors, so a
// number can never be mistaken for a pointer.
class WString : public QString {
public:
    WString() = default;
    WString(const QString& text) : QString(text) {}
    WString(const char16_t* text); // null gives the empty string
    explicit WString(StringResourceId resource); // 0 or an unknown number gives ""
};
