#pragma once

#include "common/TempDir.h"
#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ID_PlugIn.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <memory>
#include <string>

inline QString testPlugIn(const QString& variant, const QString& file)
{
    return QStringLiteral(VELMORA_TEST_PLUGIN_DIR) + u'/' + variant + u'/' + file;
}

inline QString ourPlugInFolder()
{
    return QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/PlugIns");
}

inline bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A manager over its own settings and plug-in folders.
struct PlugInHost {
    TempHome home;
    std::unique_ptr<CPlugInManager> manager;

    PlugInHost()
    {
        pimage::CreateDIBFactory();
        manager = std::make_unique<CPlugInManager>();
    }
    // A fresh manager over the same settings (the next start).
    void Restart()
    {
        manager.reset();
        manager = std::make_unique<CPlugInManager>();
    }
    // ours: also our own plug-ins from the folder beside the program.
    void Init(const QStringList& folders, bool ours = false, std::shared_ptr<IPlugInHostWindows> windows = nullptr)
    {
        PlugInManagerSetup setup;
        setup.makerName = QStringLiteral("Kerbo Systems");
        setup.productName = QStringLiteral("Pixalto Velmora");
        setup.quiet = 1;
        setup.windows = std::move(windows);
        manager->Init(setup, 0);
        manager->SetQuarantineWithoutAsking();
        if (!ours)
            manager->SetFileFilter([](const QString& name) {
                return name != QLatin1String(kStandardDecoderFileName) && name != QLatin1String(kHeicDecoderFileName) &&
                       name != QLatin1String(kRawDecoderFileName) &&
                       name != QLatin1String(kStandardEncoderFileName);
            });
        for (const QString& f : folders)
            manager->AddFolder(f);
    }
    // The test decoder alone in a plug-ins folder, scanned; its object.
    ID_PlugIn* StartWithTestDecoder()
    {
        const QString folder = Folder("plugins");
        if (!copyFile(testPlugIn("v1", "ID_TEST.kpl"), folder + "/ID_TEST.kpl"))
            return nullptr;
        Init({folder});
        if (manager->ScanPlugIns(PIK_DECODER) != 1)
            return nullptr;
        Table<ID_PlugIn> decoders;
        manager->GetDecoderPlugIns(decoders);
        return decoders.At(0);
    }
    QString Folder(const QString& name) const
    {
        const QString path = home.file(name);
        QDir().mkpath(path);
        return path;
    }
};


// The manager's decoder of that file name, or nullptr.
inline ID_PlugIn* decoderNamed(CPlugInManager& manager, const char* fileName)
{
    Table<ID_PlugIn> decoders;
    manager.GetDecoderPlugIns(decoders);
    for (int i = 0; i < decoders.Count(); ++i)
        if (decoders.At(i)->FileName() == QLatin1String(fileName))
            return decoders.At(i);
    return nullptr;
}

// A picture of the test decoder's own format.
inline QByteArray ktstFile(char mode, int width, int height)
{
    QByteArray b("KTST");
    b.append(mode);
    b.append(char(width & 0xFF)).append(char(width >> 8)).append(char(height & 0xFF)).append(char(height >> 8));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.append(char(x * 10)).append(char(y * 10)).append(char(100));
    return b;
}

// A request to open the bytes under the name (both kept by the caller).
inline ImageOpenRecord openRecord(const QByteArray& bytes, const std::u16string& name)
{
    ImageOpenRecord request{};
    request.name = name.empty() ? nullptr : name.c_str();
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    return request;
}

// The colour of a decoded pixel, y from the top.
inline QRgb dibPixel(const pimage::CDIBRef& dib, int x, int y)
{
    std::uint8_t bgr[3];
    dib->GetPixel(x, y, bgr, nullptr, nullptr);
    return qRgb(bgr[2], bgr[1], bgr[0]);
}
