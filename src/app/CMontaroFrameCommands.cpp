#include "app/FrameCommandRows.h"
#include "app/MenuText.h"

#include "commands/CommandSupport.h"
#include "core/AppWindows.h"
#include "core/CMultiLanguage.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "model/NotificationCodes.h"
#include "platform/WindowMessages.h"
#include "timeline/CTrackViewerAccessory.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

const std::vector<CMontaroFrame::CommandSpec>& CMontaroFrame::commandSpecs()
{
    static const std::vector<CommandSpec> specs = [] {
        std::vector<CommandSpec> all;
        for (const auto& menu : {CommandSpec::fileMenu(), CommandSpec::editMenu(), CommandSpec::toolsMenu(),
                                 CommandSpec::viewMenu(), CommandSpec::unlisted(), CommandSpec::helpMenu()})
            all.insert(all.end(), menu.begin(), menu.end());
        return all;
    }();
    return specs;
}

const CMontaroFrame::CommandSpec* CMontaroFrame::commandRow(int id)
{
    static const std::unordered_map<int, const CommandSpec*> rows = [] {
        std::unordered_map<int, const CommandSpec*> byId;
        for (const CommandSpec& spec : commandSpecs())
            if (spec.id)
                byId.emplace(spec.id, &spec);
        return byId;
    }();
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : it->second;
}

void FrameCommandObserver::Notify(CObservable*, CObserverNotificationData* data)
{
    // A new document announces itself with a reset: the panes follow it.
    if (data && data->code == Notification::DocumentReset)
        frame_->attachDocumentPanes();
    frame_->UpdateCommandStates();
}

void CMontaroFrame::createCommands()
{
    if (!commands_.empty())
        return;
    for (const CommandSpec& spec : commandSpecs()) {
        if (!spec.id)
            continue;
        auto command = std::make_unique<FrameCommand>();
        command->id = spec.id;
        auto* action = new QAction(spec.label ? QString::fromUtf8(spec.label) : QString::number(spec.id), this);
        action->setData(spec.id);
        action->setShortcuts(spec.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The rules run again when a shortcut fires (the key handling
        // refreshes them first), so a stale state never blocks a key.
        connect(action, &QAction::triggered, this, [this, id = spec.id] { RunCommand(id); });
        // The playback-quality and display-scale entries are ticked one at a time.
        action->setCheckable(spec.checkable);
        addAction(action);
        command->action = action;
        commands_.push_back(std::move(command));
    }
    commandObserver_ = std::make_unique<FrameCommandObserver>(this);
}

void CMontaroFrame::createMenus()
{
    createCommands();
    createCaptionBar();
    QMenuBar* bar = menuBar_;
    bar->setObjectName(QStringLiteral("MainMenuBar"));
    const QString titles[] = {QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Tools"),
                              QStringLiteral("&View"), QStringLiteral("&Help")};
    QMenu* menus[5] = {};
    for (int i = 0; i < 5; ++i) {
        menus[i] = bar->addMenu(titles[i]);
        menus[i]->setObjectName(QStringLiteral("Menu%1").arg(i));
        connect(menus[i], &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);
    }
    std::map<std::pair<int, int>, QMenu*> popups;
    for (const CommandSpec& spec : commandSpecs()) {
        if (spec.menu == NoMenu)
            continue;
        if (!spec.id) {
            menus[spec.menu]->addSeparator();
            continue;
        }
        QMenu* into = menus[spec.menu];
        if (spec.submenu) {
            QMenu*& popup = popups[{spec.menu, spec.submenu}];
            if (!popup) {
                popup = into->addMenu(QString());
                popup->menuAction()->setData(spec.submenu);
                connect(popup, &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);
            }
            into = popup;
        }
        into->addAction(Action(spec.id));
        // The recent projects come third in the File menu.
        if (spec.id == ID_OPEN_PROJECT && recentMenu_)
            menus[FileMenu]->addMenu(recentMenu_);
    }
    connect(recentMenu_, &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);
    LocalizeMenus();
    applyMenuTheme();
    UpdateCommandStates();
}

void CMontaroFrame::LocalizeMenus()
{
    const LanguageLookup lookup = [](const QString& section, const QString& key, const QString& fallback) {
        return LoadLangString(section, key, fallback);
    };
    const bool contentShown = ReadShowTabpageContainer();
    for (const auto& command : commands_) {
        // Items without language keys (qualities, percentages) keep their text.
        if (const MenuTextEntry* entry = FindMenuText(command->id, contentShown, detached_))
            command->action->setText(MenuItemText(*entry, lookup));
    }
    // Submenus are known by the id their item carries.
    for (QMenu* menu : menuBar_->findChildren<QMenu*>()) {
        const int id = menu->menuAction()->data().toInt();
        for (const MenuTextEntry& entry : MenuSubmenuTexts())
            if (entry.id == id && id != kSubmenuRecentProjects)
                menu->setTitle(MenuItemText(entry, lookup));
    }
    if (recentMenu_)
        recentMenu_->setTitle(MenuItemText(MenuSubmenuTexts().front(), lookup));
}

void CMontaroFrame::applyMenuTheme()
{
    const QString back = themeColor(CColorScheme::MainWindowBack()).name();
    const QString text = themeColor(CColorScheme::CaptionMenuText()).name();
    const QString hover = themeColor(CColorScheme::CaptionMenuHoverBack()).name();
    menuBar_->setStyleSheet(QStringLiteral("QMenuBar { background: %1; color: %2; }"
                                            "QMenuBar::item { background: transparent; padding: 4px 10px; }"
                                            "QMenuBar::item:selected { background: %3; }")
                                .arg(back, text, hover)
                            + DarkDialogPalette::MenuStyle());
    // The menus that are not the menu bar's own.
    for (QMenu* menu : {displayMenu_, recentMenu_})
        if (menu)
            menu->setStyleSheet(DarkDialogPalette::MenuStyle());
}

QAction* CMontaroFrame::Action(int id) const
{
    for (const auto& c : commands_)
        if (c->id == id)
            return c->action;
    if (recentMenu_)
        for (QAction* a : recentMenu_->actions())
            if (a->data().toInt() == id)
                return a;
    return nullptr;
}

void CMontaroFrame::UpdateCommandStates()
{
    if (updatingCommands_)
        return;
    updatingCommands_ = true;
    for (const auto& c : commands_) {
        const CommandSpec* row = commandRow(c->id);
        c->action->setEnabled(commandEnabled(c->id));
        if (row && row->checked)
            c->action->setChecked(row->checked(*this, c->id));
    }
    updatingCommands_ = false;
}

bool CMontaroFrame::RunCommand(int id)
{
    if (id >= kFirstRecentProjectId && id <= kFirstRecentProjectId + kMaxRecentEntries) {
        OnOpenRecentProject(id - kFirstRecentProjectId);
        return true;
    }
    if (!commandEnabled(id))
        return false;
    runCommandHandler(id);
    UpdateCommandStates();
    return true;
}

bool CMontaroFrame::commandEnabled(int id) const
{
    // An id of no row runs nothing and is not refused.
    const CommandSpec* row = commandRow(id);
    return !row || row->enabled(*this, id);
}

QStringList CMontaroFrame::CommandTableFaults()
{
    QStringList faults;
    std::set<int> seen;
    for (const CommandSpec& spec : commandSpecs()) {
        if (!spec.id)
            continue;
        if (!spec.run)
            faults << QStringLiteral("%1 has no handler").arg(spec.id);
        if (!spec.enabled)
            faults << QStringLiteral("%1 has no enable rule").arg(spec.id);
        if (spec.checkable && !spec.checked)
            faults << QStringLiteral("%1 shows a tick that follows no state").arg(spec.id);
        if (!seen.insert(spec.id).second)
            faults << QStringLiteral("%1 is listed twice").arg(spec.id);
    }
    return faults;
}

QList<int> CMontaroFrame::CommandIds()
{
    QList<int> ids;
    for (const CommandSpec& spec : commandSpecs())
        if (spec.id)
            ids << spec.id;
    return ids;
}

void CMontaroFrame::runCommandHandler(int id)
{
    if (const CommandSpec* row = commandRow(id))
        row->run(*this, id);
}

void CMontaroFrame::applyPlaybackQuality(int choice)
{
    const auto p = project();
    const ProxyChoice next = FindProxyChoice(choice);
    if (!p || next.id == 0 || next.id == p->proxyChoice.id)
        return;
    p->SetProxyChoice(next);
    p->MarkModified();
    AppWindows::PostToMainWindow(platform::msg::WM_PROJECT_MODIFIED, 1, 0);
    if (document_) {
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{p->canvasWidth, p->canvasHeight, next.factor});
        document_->BuildEngineComposition(1);
        // Quality 0: the toolbar keeps the choice it shows, which is the one just made.
        NotifyPlaybackQualityChanged(*document_, 0);
    }
}

void CMontaroFrame::changeTrackHeights(bool increase)
{
    if (!document_)
        return;
    const int level = document_->GetTrackHeightFactor();
    const int next = increase ? CTrackViewerAccessory::IncreasedIndex(level) : CTrackViewerAccessory::DecreasedIndex(level);
    if (next < 0)
        return;
    // Through the accessory, so that its slider follows the keys.
    if (auto* box = panes_ && panes_->edit ? qobject_cast<CTrackViewerAccessory*>(panes_->edit->Accessory()) : nullptr) {
        box->OnTrackHeightIndex(next, true);
        return;
    }
    document_->SetTrackHeightFactor(next);
    document_->SetAllTrackHeights(CommandSupport::TrackHeightAtStep(next));
    if (panes_ && panes_->viewer) {
        panes_->viewer->Layout();
        panes_->viewer->update();
    }
    if (panes_ && panes_->headers)
        panes_->headers->update();
}

void CMontaroFrame::movePlayhead(double time)
{
    if (!document_)
        return;
    stopPreview();
    document_->SetPlayheadTime(std::clamp(time, 0.0, document_->GetEndTime()));
    document_->BuildEngineComposition(0);
    if (panes_ && panes_->viewer)
        panes_->viewer->update();
    if (panes_ && panes_->canvas)
        panes_->canvas->update();
}

void CMontaroFrame::stepFrames(int frames)
{
    if (!document_)
        return;
    const double fps = std::max(1.0, GetProjectFrameRate());
    const double frame = std::round(FrameCommandRows::playheadTime(*document_) * fps) + frames;
    movePlayhead(frame / fps);
}

void CMontaroFrame::jumpToEdit(bool forward, bool mediaOnly)
{
    if (!document_)
        return;
    const double now = FrameCommandRows::playheadTime(*document_);
    double best = forward ? document_->GetEndTime() : 0.0;
    for (const ElementPtr& e : FrameCommandRows::allElements(*document_)) {
        if (mediaOnly && e->GetTypeCode() == ElementTypeCode::Caption)
            continue;
        for (const double t : {e->GetBeginTime(), e->GetEndTime()}) {
            if (forward && t > now + FrameCommandRows::kEpsilon)
                best = std::min(best, t);
            if (!forward && t < now - FrameCommandRows::kEpsilon)
                best = std::max(best, t);
        }
    }
    movePlayhead(best);
}
