#pragma once

#include "outside/FontRecord.h"

#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class QFontDialog;
class QWidget;

namespace recorder {

class CPixaltoCaptureApp;

// A font with its text colour, as the font choice gives them back.
struct FontChoice {
    FontRecord font;
    unsigned colour = 0xFFFFFF;
};

// The choosers and message boxes the recorder's pages open; tests give
// their own so that no native dialog runs.
class IRecorderChoosers {
public:
    virtual ~IRecorderChoosers() = default;
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // PNG, BMP and GIF pictures.
    // formatsName names the filter of the picture files offered.
    virtual std::optional<QString> ChoosePicture(QWidget* parent, const QString& title, const QString& start,
                                                 const QString& formatsName) = 0;
    virtual std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& current) = 0;
    virtual std::optional<unsigned> ChooseColour(QWidget* parent, unsigned colour) = 0;
    // The recorder's message box; its result code.
    virtual int ShowMessage(QWidget* parent, const QString& text, int buttonSet, int iconKind, QSize size = {}) = 0;
};

// The real ones: Qt's folder, file, font and colour dialogs and the
// recorder's own message box with the application's pictures.
class NativeRecorderChoosers : public IRecorderChoosers {
public:
    explicit NativeRecorderChoosers(CPixaltoCaptureApp* app) : app_(app) {}
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> ChoosePicture(QWidget* parent, const QString& title, const QString& start,
                                         const QString& formatsName) override;
    std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& current) override;
    std::optional<unsigned> ChooseColour(QWidget* parent, unsigned colour) override;
    int ShowMessage(QWidget* parent, const QString& text, int buttonSet, int iconKind, QSize size) override;

private:
    CPixaltoCaptureApp* app_;
};

// The font chooser as ChooseFont opens it, sized for the screen's scale
// (Qt's own size is for 100 %, and at more its lists show a few names).
std::unique_ptr<QFontDialog> MakeFontDialog(QWidget* parent, const FontRecord& current);

// What every page of the options dialog works with.
struct RecorderPageContext {
    CPixaltoCaptureApp* app = nullptr;
    IRecorderChoosers* choosers = nullptr;
};

} // namespace recorder
