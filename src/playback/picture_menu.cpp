// The picture's context menu: tracks, shape, deinterlacing, a picture of the frame and the
// stream information.
#include "playback/player.h"
#include "playback/stream_info_dialog.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>

namespace pb = vistrelo::playback;

namespace {

// Builds one checkable item per choice in an exclusive group, checks the one equal to `current`,
// and on a click hands that item's value to `apply`; the group and actions belong to `menu`, so
// they go with it.
template <typename Choice, typename Apply>
void addChoices(QMenu& menu, const std::initializer_list<std::pair<const char*, Choice>>& choices, Choice current,
                Apply apply)
{
    auto* group = new QActionGroup(&menu);
    for (const auto& [caption, choice] : choices) {
        QAction* action = menu.addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setChecked(choice == current);
        group->addAction(action);
        // The value is copied into each lambda, so every action applies its own choice.
        QObject::connect(action, &QAction::triggered, &menu, [apply, value = choice] { apply(value); });
    }
}

}  // namespace

QMenu* Player::pictureMenu()
{
    // Each call builds a fresh menu and deletes the previous one first, so repeated right-clicks
    // do not pile up menus.
    delete menu_;
    menu_ = new QMenu(this);

    // One submenu per track type, with a checkable item per track that calls selectTrack with the
    // track's id.
    const auto addTracks = [this](QMenu& menu, pb::TrackType type) {
        auto* group = new QActionGroup(&menu);
        const auto add = [&](const QString& caption, qint64 id, bool selected) {
            QAction* action = menu.addAction(caption);
            action->setCheckable(true);
            action->setChecked(selected);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, type, id] { selectTrack(type, id); });
        };
        const std::vector<pb::Track> ofType = pb::tracksOfType(tracks_, type);
        // Only subtitles get Off, with id 0, checked when no subtitle track is selected;
        // selectTrack turns an id of 0 or less into "no".
        if (type == pb::TrackType::Subtitle)
            add(QStringLiteral("Off"), 0, std::none_of(ofType.begin(), ofType.end(), [](const pb::Track& t) { return t.selected; }));
        // Labels number the tracks from 1 in the order tracksOfType returns them.
        for (size_t i = 0; i < ofType.size(); ++i)
            add(pb::trackLabel(ofType[i], static_cast<int>(i) + 1), ofType[i].id, ofType[i].selected);
        // A type without tracks leaves its whole submenu greyed out, Off included.
        menu.setEnabled(!ofType.empty());
    };
    addTracks(*menu_->addMenu(QStringLiteral("Audio")), pb::TrackType::Audio);
    addTracks(*menu_->addMenu(QStringLiteral("Subtitles")), pb::TrackType::Subtitle);

    using pb::Aspect;
    // For Auto, applyAspect falls back to the profile's ratio; Fill does too, but sets panscan to
    // 1.
    addChoices<Aspect>(*menu_->addMenu(QStringLiteral("Aspect ratio")),
                       {{"Auto", Aspect::Auto}, {"16:9", Aspect::Wide}, {"4:3", Aspect::Standard},
                        {"2.35:1", Aspect::Cinema}, {"Fill the picture", Aspect::Fill}},
                       aspect_, [this](Aspect aspect) { setAspect(aspect); });
    using pb::Deinterlace;
    addChoices<Deinterlace>(*menu_->addMenu(QStringLiteral("Deinterlace")),
                            {{"Auto", Deinterlace::Auto}, {"On", Deinterlace::On}, {"Off", Deinterlace::Off}},
                            deinterlace_, [this](Deinterlace mode) { setDeinterlace(mode); });

    menu_->addSeparator();
    // Enabled only with a core and a known picture size; takePicture still checks for a stream
    // address itself.
    menu_->addAction(QStringLiteral("Take a picture"), this, [this] { takePicture(); })
        ->setEnabled(core_ && !pictureSize_.isEmpty());
    menu_->addAction(QStringLiteral("Stream information\u2026"), this, &Player::showStreamInformation)
        ->setEnabled(core_ && !address_.isEmpty());
    return menu_;
}

// Rebuilt on each right-click, so the checkmarks follow the current tracks and settings.
void Player::contextMenuEvent(QContextMenuEvent* event)
{
    pictureMenu()->popup(event->globalPos());
    event->accept();
}

void Player::showStreamInformation()
{
    // A dialog that still exists is shown and brought to the front again instead of a second one
    // being made.
    if (!information_) {
        information_ = new StreamInfoDialog(*this);
        information_->setAttribute(Qt::WA_DeleteOnClose);
    }
    information_->show();
    information_->raise();
    information_->activateWindow();
}
