// The Help menu's commands.
#include "app/FrameCommandRows.h"

#include "core/CMultiLanguage.h"
#include "dialogs/CHelpAboutDlg.h"
#include "library/CContentPackManager.h"
#include "platform/Folders.h"

namespace {

// The help family's language keys and the addresses used when the
// language file has none.
struct WebLink {
    // The command id that ties an entry to its menu row; the webLink handler searches by it.
    int id;
    // Looked up in the "Menu" section of the language texts, so a translation can supply its own
    // address.
    const char* key;
    const char* address;
};
// A new link needs an entry here as well as a row in helpMenu(). Keys and addresses are read as
// Latin-1, so they should stay plain ASCII.
constexpr WebLink kWebLinks[] = {
    {CMontaroFrame::ID_HELP_CONTENTS, "IDS_ZOVAZOVIREZO_HELP_CONTENTS", "https://help.pixalto.example/velmora"},
    {CMontaroFrame::ID_HELP_SUPPORT, "IDS_ZOVAZOVIREZO_HELP_PRODUCT_SUPPORT_ANDRESOURCE",
     "https://support.pixalto.example/velmora"},
    {CMontaroFrame::ID_HELP_CUSTOMER_SUPPORT, "IDS_ZOVAZOVIREZO_HELP_CUSTOMER_SUPPORT",
     "https://support.pixalto.example/contact"},
    {CMontaroFrame::ID_HELP_PRODUCTS, "IDS_ZOVAZOVIREZO_HELP_KERBO_PRODUCTS", "https://www.kerbo.example/products"},
    {CMontaroFrame::ID_HELP_COMMUNITY, "IDS_ZOVAZOVIREZO_KERBO_COMMUNITY", "https://community.pixalto.example"},
    {CMontaroFrame::ID_HELP_FACEBOOK, "IDS_ZOVAZOVIREZO_FACEBOOK", "https://www.facebook.com/"},
    {CMontaroFrame::ID_HELP_TWITTER, "IDS_ZOVAZOVIREZO_TWITTER", "https://twitter.com/"},
};

} // namespace

// Links and the About box make up the menu. In the labels, & marks the letter that picks the entry
// from the keyboard; the seven link rows use C, S, T, O, Y, F and W, so none clash.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::helpMenu()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    // One handler serves all link rows, since they differ only in their table entry. An id without
    // an entry opens nothing.
    const Handler webLink = [](F& f, int id) {
        for (const WebLink& link : kWebLinks)
            if (link.id == id)
                f.OpenWebLink(LoadLangString(QStringLiteral("Menu"), QString::fromLatin1(link.key),
                                             QString::fromLatin1(link.address)));
    };

    return {
        {.id = ID_HELP_CONTENTS, .menu = HelpMenu, .label = "Help &Contents", .keys = {key(Qt::Key_F1)},
         .run = webLink, .enabled = always},
        separator(HelpMenu),
        {.id = ID_HELP_SUPPORT, .menu = HelpMenu, .label = "Product &Support and Resources", .run = webLink,
         .enabled = always},
        {.id = ID_HELP_CUSTOMER_SUPPORT, .menu = HelpMenu, .label = "Cus&tomer Support", .run = webLink,
         .enabled = always},
        {.id = ID_HELP_PRODUCTS, .menu = HelpMenu, .label = "Kerb&o Products", .run = webLink, .enabled = always},
        {.id = ID_HELP_COMMUNITY, .menu = HelpMenu, .label = "Pixalto Communit&y", .run = webLink, .enabled = always},
        {.id = ID_HELP_FACEBOOK, .menu = HelpMenu, .label = "&Facebook", .run = webLink, .enabled = always},
        {.id = ID_HELP_TWITTER, .menu = HelpMenu, .label = "T&witter", .run = webLink, .enabled = always},
        separator(HelpMenu),
        {.id = ID_ABOUT,
         .menu = HelpMenu,
         .label = "About Pixalto Velmora",
         .run =
             [](F& f, int) {
                 // The dialog gets what it needs from outside through these services, so it does
                 // not have to know the frame's members.
                 CHelpAboutDlg::Services services;
                 services.programFolder = platform::programFolder();
                 // Holds the frame by reference, which is sound because the dialog lives only
                 // within this handler. An opener set on the frame takes precedence; otherwise the
                 // address goes the same way as the menu's links.
                 services.openUrl = [&f](const QUrl& url) {
                     return f.urlOpener_ ? f.urlOpener_(url) : f.OpenWebLink(url.toString());
                 };
                 // Asked for when the dialog calls it, not when the services are filled in.
                 services.installedPackLines = [] { return CContentPackManager::Instance().InstalledPackLines(); };
                 // The services are moved into the dialog and must not be used here afterwards.
                 CHelpAboutDlg dialog(std::move(services), &f);
                 dialog.DoModal();
             },
         .enabled = always},
    };
}
