/*
 * Fills the string from NUL-terminated text or a numbered resource, leaving it empty otherwise.
 */
#include "core/WString.h"

#include "core/StringResources.h"

WString::WString(const char16_t* text)
{
    if (text)
        QString::operator=(QString::fromUtf16(text));
}

WString::WString(StringResourceId resource)
{
    if (resource.id != 0)
        QString::operator=(LoadResourceString(resource.id));
}
