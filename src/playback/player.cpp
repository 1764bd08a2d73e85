#include "playback/player.h"

#include "playback/mpv_library.h"
#include "playback/player_profile.h"
#include "playback/stream_address.h"
#include "playback/video_surface.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QStandardPaths>
#include <algorithm>
#include <utility>

namespace pb = vistrelo::playback;

namespace {

struct Option {
    const char* name;
    const char* value;
};

// Channels are live streams, and zapping is what users do. Probe only until every
// track's parameters are known instead of also reading 20 frames to guess the frame rate
// (almost a second of a live stream), give up on a track that sends nothing after a
// second, and abort the channel left behind at once instead of waiting up to 0.1 s for it
// to close politely. A stream that stalls for 10 s counts as broken. A profile may
// override all of these.
constexpr Option kTuning[] = {
    {"demuxer-lavf-o", "fpsprobesize=0"},
    {"demuxer-lavf-analyzeduration", "1"},
    {"demuxer-termination-timeout", "0"},
    {"network-timeout", "10"},
    // Decoding is in software unless a profile says otherwise; no GPU interop to probe.
    {"gpu-hwdec-interop", "no"},
    {"audio-client-name", "Vistrelo"},
};

// Set after the profile, so that no profile can lift them.
constexpr Option kRequired[] = {
    {"idle", "yes"},
    {"config", "no"},
    {"load-scripts", "no"},
    // The core's built-in scripts: the statistics page, the console and the loader of
    // conditional profiles, whose conditions are code.
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    // The profile may show the core's log on the terminal; keys typed there stay out.
    {"input-terminal", "no"},
    // A stream may declare pictures of any size, and each decoded one would take memory in
    // proportion (15360 x 15360 took gigabytes). Nothing broadcast is larger than 8192 x 8192:
    // the decoder refuses more pixels than that. A stream with only such pictures fails to
    // load, and the channel is unavailable; one with sound too plays its sound only.
    {"vd-lavc-o", "max_pixels=67108864"},
    {"ytdl", "no"},
    {"tls-verify", "yes"},
    {"tls-ca-file", "/etc/ssl/certs/ca-certificates.crt"},
    {"load-unsafe-playlists", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"osc", "no"},
};

// What a stream names inside itself (HLS and DASH segments, keys, variant playlists) is
// opened by the demuxer without passing our address check: network protocols only, so that
// a remote playlist cannot make it read local files. Added to the demuxer options rather
// than replacing them, so the profile's other demuxer options stay.
const char* const kNestedProtocols[] = {"change-list", "demuxer-lavf-o", "append",
                                        "protocol_whitelist=http,https,tls,tcp,udp,rtp,srtp,crypto,httpproxy,data",
                                        nullptr};

const QString kUnavailable = QStringLiteral("Channel unavailable.");
const QString kReconnecting = QStringLiteral("Reconnecting…");
const QString kPictureTooLarge = QStringLiteral("The picture of this channel is too large to show.");
// What the decoder says when it refuses a picture over the limit set in kRequired.
constexpr char kPixelLimitMessage[] = "exceeds specified max pixel count";
constexpr qint64 kNoteMs = 2000;
// Answers to the stall watch's questions, told apart by these tags.
constexpr uint64_t kPlaybackPositionReply = 1;
constexpr uint64_t kSoundPositionReply = 2;

// Far more than any tuning needs; a larger file is not a profile.
constexpr qint64 kMaxProfileSize = 64 * 1024;

pb::StreamEnd streamEnd(mpv_end_file_reason reason)
{
    switch (reason) {
    case MPV_END_FILE_REASON_EOF:
        return pb::StreamEnd::Finished;
    case MPV_END_FILE_REASON_ERROR:
        return pb::StreamEnd::Failed;
    case MPV_END_FILE_REASON_REDIRECT:
        return pb::StreamEnd::Expanded;
    default:
        return pb::StreamEnd::Stopped;
    }
}

qint64 int64Value(const mpv_event_property& property)
{
    return property.format == MPV_FORMAT_INT64 ? *static_cast<const int64_t*>(property.data) : 0;
}

std::optional<bool> flagValue(const mpv_event_property& property)
{
    if (property.format != MPV_FORMAT_FLAG)
        return std::nullopt;
    return *static_cast<const int*>(property.data) != 0;
}

std::optional<double> doubleValue(const mpv_event_property& property)
{
    if (property.format != MPV_FORMAT_DOUBLE)
        return std::nullopt;
    return *static_cast<const double*>(property.data);
}

QVariant nodeValue(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return QVariant::fromValue<qint64>(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(nodeValue(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeValue(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// One loadfile option, its value quoted as "%<bytes>%" whatever it holds (commas, "=").
QByteArray fileOption(const char* name, const QByteArray& value)
{
    return name + QByteArray("=%") + QByteArray::number(value.size()) + '%' + value;
}

QString picturesFolder()
{
    const QString named = qEnvironmentVariable("XDG_PICTURES_DIR");
    if (QDir::isAbsolutePath(named))
        return named;
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return standard.isEmpty() ? QDir::homePath() : standard;
}

}  // namespace

// What the core tells us about, by property; MPV_FORMAT_NONE in a change means unavailable.
struct Player::ObservedProperty {
    const char* name;
    mpv_format format;
    void (Player::*handler)(const mpv_event_property&);
};

const Player::ObservedProperty Player::kObservedProperties[] = {
    {"dwidth", MPV_FORMAT_INT64, &Player::onPictureWidth},
    {"dheight", MPV_FORMAT_INT64, &Player::onPictureHeight},
    {"seekable", MPV_FORMAT_FLAG, &Player::onSeekable},
    {"partially-seekable", MPV_FORMAT_FLAG, &Player::onPartiallySeekable},
    {"track-list", MPV_FORMAT_NODE, &Player::onTrackList},
    {"video-frame-info/interlaced", MPV_FORMAT_FLAG, &Player::onInterlaced},
};

void Player::CoreDeleter::operator()(mpv_handle* core) const
{
    pb::mpv().terminate_destroy(core);
}

Player::Player(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    notice_ = new QLabel(kUnavailable, this);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setAutoFillBackground(true);
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette p = notice_->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    notice_->setPalette(p);
    QFont font = notice_->font();
    font.setPointSize(14);
    font.setBold(true);
    notice_->setFont(font);
    notice_->hide();
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &Player::retryStream);
    stallTimer_.setInterval(pb::StallWatch::kPoll);
    connect(&stallTimer_, &QTimer::timeout, this, &Player::checkStall);
    // A click on the picture gives it the keys for tracks and pictures.
    setFocusPolicy(Qt::ClickFocus);
    // Moves without a button held go on to the window, which shows its mode buttons.
    setMouseTracking(true);
}

Player::~Player()
{
    delete surfaceHolder_;
    surfaceHolder_ = nullptr;
    surface_ = nullptr;
    stopCore();
}

void Player::LoadMovie(int, const QString& path)
{
    stopCore();
    cancelReconnection();
    profilePath_ = path;
    address_.clear();
    watch_ = {};
    seekable_ = partiallySeekable_ = false;
    pictureWidth_ = pictureHeight_ = 0;
    pictureSize_ = {};
    tracks_.clear();
    pictureTooLarge_ = false;
    showWatchState();
    if (!startCore())
        qWarning("Player: the player core could not be started");
}

void Player::SetVariable(const QString& name, const QString& value)
{
    if (name != u"l")
        return;
    // The user's choice ends any reconnecting to the channel left behind.
    if (reconnection_.active()) {
        cancelReconnection();
        showWatchState();
    }
    streamOptions_ = std::exchange(nextStreamOptions_, QByteArray());
    identity_ = std::exchange(nextIdentity_, QByteArray());
    withoutPicture_ = false;
    const std::optional<QByteArray> address = pb::playableStreamAddress(value);
    if (!address || (!core_ && !startCore()) || !loadStream(*address)) {
        // The channel left behind must not go on playing under the notice.
        stopStream();
        watch_.refused();
        showWatchState();
    }
}

bool Player::noticeShown() const
{
    return !notice_->isHidden();
}

quint64 Player::framesRendered() const
{
    return surface_ ? surface_->framesRendered() : 0;
}

bool Player::canRender() const
{
    return surface_ && surface_->canRender();
}

QImage Player::picture() const
{
    return surface_ ? surface_->grabPicture() : QImage();
}

QString Player::streamPath() const
{
    return coreProperty("path");
}

QString Player::coreProperty(const char* name) const
{
    if (!core_)
        return {};
    char* value = pb::mpv().get_property_string(core_.get(), name);
    const QString result = QString::fromUtf8(value);
    pb::mpv().free(value);
    return result;
}

double Player::playbackTime() const
{
    double seconds = -1;
    if (core_ && pb::mpv().get_property(core_.get(), "playback-time", MPV_FORMAT_DOUBLE, &seconds) < 0)
        seconds = -1;
    return seconds;
}

// Made with the first core rather than with the widget: the first OpenGL context loads the
// driver, which takes a while, and the window is not kept waiting for it at start-up.
void Player::makeSurface()
{
    if (surfaceTried_)
        return;
    surfaceTried_ = true;
    if (!VideoSurface::openGLAvailable())
        return;
    surface_ = new VideoSurface;
    connect(surface_, &VideoSurface::rendererAttached, this, &Player::reloadForPicture);
    surfaceHolder_ = QWidget::createWindowContainer(surface_, this);
    // A holder with a window of its own keeps the picture's window inside this widget's
    // and so under whatever is stacked above the player; otherwise Qt puts it straight
    // into the top-level window, above everything.
    surfaceHolder_->setAttribute(Qt::WA_NativeWindow);
    // The keys stay with the player widget rather than going into the picture's window.
    surfaceHolder_->setFocusPolicy(Qt::NoFocus);
    surfaceHolder_->setMouseTracking(true);
    surfaceHolder_->setGeometry(rect());
    showWatchState();
}

bool Player::startCore()
{
    if (!pb::loadMpv())
        return false;
    makeSurface();
    std::unique_ptr<mpv_handle, CoreDeleter> core(pb::mpv().create());
    if (!core)
        return false;
    for (const Option& option : kTuning)
        pb::mpv().set_option_string(core.get(), option.name, option.value);
    applyProfile(core.get());
    for (const Option& option : kRequired) {
        if (pb::mpv().set_option_string(core.get(), option.name, option.value) < 0)
            return false;
    }
    // Without a surface the picture is decoded and dropped; a video output that cannot
    // draw would fail the whole stream.
    if (pb::mpv().set_option_string(core.get(), "vo", surface_ ? "libmpv" : "null") < 0)
        return false;
    if (pb::mpv().initialize(core.get()) < 0)
        return false;
    // The decoder's refusal of a picture too large reaches us only through the log.
    pb::mpv().request_log_messages(core.get(), "warn");
    preferred_ = pb::readPreferredLanguages();
    // Lists can only be amended once the core runs; nothing has been opened yet.
    if (pb::mpv().command(core.get(), const_cast<const char**>(kNestedProtocols)) < 0)
        return false;
    for (const ObservedProperty& property : kObservedProperties)
        pb::mpv().observe_property(core.get(), 0, property.name, property.format);
    pb::mpv().set_wakeup_callback(core.get(), &Player::wakeUp, this);
    core_ = std::move(core);
    // Auto is what the profile asked for.
    profileAspect_ = coreProperty("video-aspect-override").toUtf8();
    profilePanscan_ = coreProperty("panscan").toUtf8();
    // A profile that deinterlaces always is On in the picture's menu.
    if (deinterlace_ == pb::Deinterlace::Auto && coreProperty("deinterlace") == u"yes")
        deinterlace_ = pb::Deinterlace::On;
    applyAspect();
    if (surface_)
        surface_->setCore(core_.get());
    return true;
}

// Only the profile's tuning options reach the core, each on its own; see readPlayerProfile.
void Player::applyProfile(mpv_handle* core) const
{
    if (profilePath_.isEmpty() || !QFileInfo(profilePath_).isFile())
        return;
    QFile file(profilePath_);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxProfileSize) {
        qWarning("Player: the player profile %s could not be read", qPrintable(profilePath_));
        return;
    }
    const pb::PlayerProfile profile = pb::readPlayerProfile(file.readAll());
    for (const pb::ProfileRefusal& refusal : profile.refused)
        qWarning("Player: %s line %d ignored (%s): %s", qPrintable(profilePath_), refusal.line,
                 qPrintable(refusal.reason), qPrintable(refusal.text));
    for (const pb::ProfileOption& option : profile.options) {
        const int error = pb::mpv().set_option_string(core, option.name.constData(), option.value.constData());
        if (error < 0)
            qWarning("Player: %s line %d ignored (the player does not take \"%s\" for \"%s\": %s)",
                     qPrintable(profilePath_), option.line, option.value.constData(), option.name.constData(),
                     pb::mpv().error_string(error));
    }
}

void Player::stopCore()
{
    if (surface_)
        surface_->setCore(nullptr);
    core_.reset();
}

bool Player::loadStream(const QByteArray& address)
{
    mpv_node result;
    if (!loadStreamWithOptions(address, &result))
        return false;
    qint64 entry = 0;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
                entry = map->values[i].u.int64;
        }
    }
    pb::mpv().free_node_contents(&result);
    address_ = address;
    tracks_.clear();
    streamInterlaced_ = false;
    // Opened again without its picture, the stream's picture is still too large.
    pictureTooLarge_ = pictureTooLarge_ && withoutPicture_;
    entry_ = entry;
    ++streamsRequested_;
    watch_.requested(entry);
    return true;
}

void Player::Stop()
{
    // Stopping ends any reconnecting too: the user chose no picture.
    if (reconnection_.active()) {
        cancelReconnection();
        showWatchState();
    }
    stopStream();
}

// Named arguments: loadfile gained an index before its options in later versions, so
// positions would not say the same thing to every libmpv.
bool Player::loadStreamWithOptions(const QByteArray& address, mpv_node* result)
{
    char name[] = "name";
    char url[] = "url";
    char flags[] = "flags";
    char options[] = "options";
    char* keys[] = {name, url, flags, options};
    mpv_node values[4];
    const QByteArray fileOptions = streamOptions_.isEmpty() ? trackOptions(address)
                                                             : streamOptions_ + ',' + trackOptions(address);
    const char* const texts[] = {"loadfile", address.constData(), "replace", fileOptions.constData()};
    for (int i = 0; i < 4; ++i) {
        values[i].format = MPV_FORMAT_STRING;
        values[i].u.string = const_cast<char*>(texts[i]);
    }
    mpv_node_list map{4, values, keys};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &map;
    return pb::mpv().command_node(core_.get(), &command, result) >= 0;
}

void Player::setNextStreamIdentity(const QString& shownAddress)
{
    nextIdentity_ = shownAddress.toUtf8();
}

void Player::setNextStreamHeaders(const QString& userAgent, const QString& referrer,
                                  const QList<QPair<QString, QString>>& headers)
{
    nextStreamOptions_.clear();
    // A line break in a header value would add headers of its own.
    const auto clean = [](const QString& value) {
        return !value.isEmpty()
               && std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    };
    const auto add = [this](const char* option, const QByteArray& bytes) {
        if (!nextStreamOptions_.isEmpty())
            nextStreamOptions_ += ',';
        nextStreamOptions_ += fileOption(option, bytes);
    };
    if (clean(userAgent))
        add("user-agent", userAgent.toUtf8());
    if (clean(referrer))
        add("referrer", referrer.toUtf8());
    // One list option: a core option given twice per stream keeps only its last value. Its
    // items are split at commas not preceded by a backslash, which is then dropped; a value
    // ending in a backslash cannot be written so.
    QByteArray fields;
    for (const auto& [name, value] : headers) {
        const bool token = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
            return c.unicode() < 0x7f && (c.isLetterOrNumber() || QStringView(u"!#$%&'*+-.^_`|~").contains(c));
        });
        if (!token || !clean(value) || value.endsWith(u'\\'))
            continue;
        if (!fields.isEmpty())
            fields += ',';
        fields += QByteArray(name.toUtf8() + ": " + value.toUtf8()).replace(",", "\\,");
    }
    if (!fields.isEmpty())
        add("http-header-fields", fields);
}

void Player::stopStream()
{
    address_.clear();
    if (!core_)
        return;
    const char* args[] = {"stop", nullptr};
    pb::mpv().command(core_.get(), args);
}

// A channel that dropped while playing is opened again after a wait, while the notice says
// so; one that never played, or whose last try failed, is unavailable.
void Player::streamLost(bool wasPlaying)
{
    if (address_.isEmpty())
        return;
    if (const std::optional<std::chrono::milliseconds> wait = reconnection_.lost(wasPlaying))
        reconnectTimer_.start(*wait);
}

// Asks the core where playback and the sound are, while a channel plays; the answers come
// as events. Both are asked for: the core tells of neither while it waits for pictures, and
// the sound may play on meanwhile.
void Player::checkStall()
{
    if (!core_ || !watch_.playing()) {
        stallTimer_.stop();
        stallWatch_.stopped();
        return;
    }
    if (stallWatch_.stalled(pb::StallWatch::Clock::now())) {
        streamStalled();
        return;
    }
    pb::mpv().get_property_async(core_.get(), kPlaybackPositionReply, "playback-time", MPV_FORMAT_DOUBLE);
    pb::mpv().get_property_async(core_.get(), kSoundPositionReply, "audio-pts", MPV_FORMAT_DOUBLE);
}

// The channel plays but nothing comes: the core would wait on with the last frame standing.
// It has dropped as surely as if its server had closed, and is opened again the same way.
void Player::streamStalled()
{
    stallTimer_.stop();
    stallWatch_.stopped();
    if (!core_ || !watch_.stalled())
        return;
    // Left at once, so that nothing of it plays on under the notice; the address stays for
    // the tries.
    const char* args[] = {"stop", nullptr};
    pb::mpv().command(core_.get(), args);
    streamLost(true);
    showWatchState();
}

void Player::retryStream()
{
    if (core_ && !address_.isEmpty() && reconnection_.active() && loadStream(address_))
        return;
    cancelReconnection();
    stopStream();
    watch_.refused();
    showWatchState();
}

void Player::cancelReconnection()
{
    reconnectTimer_.stop();
    reconnection_.cancel();
}

void Player::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (surfaceHolder_)
        surfaceHolder_->setGeometry(rect());
    notice_->setGeometry(rect());
}

// Called on the core's threads: only queue a drain for the UI thread, once per batch.
void Player::wakeUp(void* player)
{
    auto* self = static_cast<Player*>(player);
    if (!self->drainQueued_.exchange(true))
        QMetaObject::invokeMethod(self, &Player::drainEvents, Qt::QueuedConnection);
}

void Player::drainEvents()
{
    drainQueued_ = false;
    while (core_) {
        const mpv_event* event = pb::mpv().wait_event(core_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    pictureSizeMayHaveChanged();
}

void Player::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        logMessage(event);
        break;
    case MPV_EVENT_START_FILE:
        seekable_ = partiallySeekable_ = false;
        // What the stream left behind said about its picture came before this.
        if (streamInterlaced_) {
            streamInterlaced_ = false;
            applyDeinterlace();
        }
        watch_.started(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
        break;
    case MPV_EVENT_PLAYBACK_RESTART: {
        const bool wasPlaying = watch_.playing();
        watch_.playbackRestarted();
        if (watch_.playing()) {
            reconnection_.playing();
            stallWatch_.playing(pb::StallWatch::Clock::now());
            stallTimer_.start();
        }
        showWatchState();
        if (!wasPlaying && watch_.playing())
            emit playbackStarted();
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // The core gives up on a stream whose picture it refuses before the sound has
        // started; the sound alone plays if there is any.
        if (end->reason == MPV_END_FILE_REASON_ERROR && end->playlist_entry_id == entry_ && pictureTooLarge_
            && !withoutPicture_ && !address_.isEmpty()) {
            withoutPicture_ = true;
            if (loadStream(address_))
                break;
        }
        // A source that can be sought in, other than through our own cache, is a
        // recording; live channels cannot.
        const bool wasPlaying = watch_.playing();
        const pb::StreamEnd how = streamEnd(end->reason);
        if (watch_.ended(end->playlist_entry_id, how, seekable_ && !partiallySeekable_)) {
            // Playlists that lead on and on: the core would go on to the entries they
            // added, so it is stopped, and the channel is not tried again.
            if (how == pb::StreamEnd::Expanded)
                stopStream();
            else
                streamLost(wasPlaying);
        }
        showWatchState();
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        for (const ObservedProperty& observed : kObservedProperties) {
            if (qstrcmp(observed.name, property->name) == 0)
                (this->*observed.handler)(*property);
        }
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (event.reply_userdata == kPlaybackPositionReply || event.reply_userdata == kSoundPositionReply)
            onPosition(event);
        break;
    case MPV_EVENT_SHUTDOWN:
        // The core quit on its own; the next channel starts a fresh one.
        stopCore();
        cancelReconnection();
        address_.clear();
        watch_.refused();
        showWatchState();
        break;
    default:
        break;
    }
}

void Player::reloadForPicture()
{
    // A stream opened before there was anything to draw on has no picture.
    if (core_ && !address_.isEmpty())
        loadStream(address_);
}

void Player::onPictureWidth(const mpv_event_property& property)
{
    pictureWidth_ = int64Value(property);
}

void Player::onPictureHeight(const mpv_event_property& property)
{
    pictureHeight_ = int64Value(property);
}

// Both are remembered for the whole stream: they are gone again by the time it ends.
void Player::onSeekable(const mpv_event_property& property)
{
    if (const std::optional<bool> flag = flagValue(property))
        seekable_ = *flag;
}

void Player::onPartiallySeekable(const mpv_event_property& property)
{
    if (const std::optional<bool> flag = flagValue(property))
        partiallySeekable_ = *flag;
}

void Player::pictureSizeMayHaveChanged()
{
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0) {
        if (!pictureSize_.isEmpty()) {
            pictureSize_ = {};
            emit stateChanged();
        }
        return;
    }
    const QSize size(static_cast<int>(pictureWidth_), static_cast<int>(pictureHeight_));
    if (size == pictureSize_)
        return;
    pictureSize_ = size;
    emit FSCommand(QStringLiteral("resize"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    emit stateChanged();
}

void Player::showWatchState()
{
    // The picture's window would cover the notice; nothing plays under it anyway, and a
    // picture too large is black.
    const bool tooLarge = pictureTooLarge_ && !watch_.unavailable() && !address_.isEmpty();
    notice_->setText(reconnection_.active() ? kReconnecting : tooLarge ? kPictureTooLarge : kUnavailable);
    notice_->setVisible(watch_.unavailable() || tooLarge);
    if (surfaceHolder_)
        surfaceHolder_->setVisible(notice_->isHidden());
    emit stateChanged();
}

void Player::onTrackList(const mpv_event_property& property)
{
    tracks_ = property.format == MPV_FORMAT_NODE
                  ? pb::tracksFromList(nodeValue(*static_cast<const mpv_node*>(property.data)))
                  : std::vector<pb::Track>();
}

// Once deinterlaced, the frames the core shows are no longer interlaced: the stream's first
// word on it holds until the next stream.
void Player::onInterlaced(const mpv_event_property& property)
{
    if (!flagValue(property).value_or(false) || streamInterlaced_)
        return;
    streamInterlaced_ = true;
    applyDeinterlace();
}

void Player::onPosition(const mpv_event& event)
{
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const std::optional<double> seconds = event.error >= 0 ? doubleValue(*property) : std::nullopt;
    stallWatch_.position(event.reply_userdata == kSoundPositionReply ? pb::StallWatch::Position::Sound
                                                                      : pb::StallWatch::Position::Playback,
                         seconds, pb::StallWatch::Clock::now());
}

void Player::logMessage(const mpv_event& event)
{
    const auto* message = static_cast<const mpv_event_log_message*>(event.data);
    if (pictureTooLarge_ || address_.isEmpty() || qstrncmp(message->prefix, "ffmpeg", 6) != 0
        || !QByteArray(message->text).contains(kPixelLimitMessage))
        return;
    pictureTooLarge_ = true;
    showWatchState();
}

// Per stream, so that the core forgets them when the stream ends: a track chosen on one
// channel is not asked of the next.
QByteArray Player::trackOptions(const QByteArray& address)
{
    choice_ = pb::readTrackChoice(identity_.isEmpty() ? address : identity_);
    const bool subtitlesOff = choice_.subtitleLanguage && choice_.subtitleLanguage->isEmpty();
    return QByteArrayList{fileOption("alang", pb::audioLanguagesFor(choice_, preferred_).join(u',').toUtf8()),
                          fileOption("slang", pb::subtitleLanguagesFor(choice_, preferred_).join(u',').toUtf8()),
                          fileOption("aid", "auto"), fileOption("sid", subtitlesOff ? "no" : "auto"),
                          fileOption("deinterlace", deinterlace_ == pb::Deinterlace::On ? "yes" : "no"),
                          fileOption("vid", withoutPicture_ ? "no" : "auto")}
        .join(',');
}

void Player::selectTrack(pb::TrackType type, qint64 id)
{
    if (!core_ || address_.isEmpty() || type == pb::TrackType::Video)
        return;
    const bool audio = type == pb::TrackType::Audio;
    const QByteArray value = id > 0 ? QByteArray::number(id) : QByteArray("no");
    if (pb::mpv().set_property_string(core_.get(), audio ? "aid" : "sid", value.constData()) < 0)
        return;
    // Marked here already: the core's new list comes a moment later.
    QString language;
    for (pb::Track& track : tracks_) {
        if (track.type != type)
            continue;
        track.selected = track.id == id;
        if (track.selected && track.language != u"und")
            language = pb::languageCodeForms(track.language).value(0);
    }
    // A track without a language cannot be found by it again: nothing is remembered.
    if (audio)
        choice_.audioLanguage = language;
    else if (id <= 0)
        choice_.subtitleLanguage = QString();
    else
        choice_.subtitleLanguage = language.isEmpty() ? std::nullopt : std::optional<QString>(language);
    pb::writeTrackChoice(identity_.isEmpty() ? address_ : identity_, choice_);
    showNote(pb::trackNote(tracks_, type));
}

void Player::cycleTracks(pb::TrackType type)
{
    const std::vector<pb::Track> ofType = pb::tracksOfType(tracks_, type);
    if (ofType.empty()) {
        showNote(type == pb::TrackType::Audio ? QStringLiteral("Audio: none") : QStringLiteral("Subtitles: none"));
        return;
    }
    selectTrack(type, pb::nextTrackId(ofType, type));
}

void Player::setAspect(pb::Aspect aspect)
{
    aspect_ = aspect;
    applyAspect();
}

void Player::applyAspect()
{
    if (!core_)
        return;
    static const char* const overrides[] = {nullptr, "16:9", "4:3", "2.35:1", nullptr};
    const char* forced = overrides[static_cast<int>(aspect_)];
    pb::mpv().set_property_string(core_.get(), "video-aspect-override", forced ? forced : profileAspect_.constData());
    pb::mpv().set_property_string(core_.get(), "panscan",
                                  aspect_ == pb::Aspect::Fill ? "1" : profilePanscan_.constData());
}

void Player::setDeinterlace(pb::Deinterlace mode)
{
    deinterlace_ = mode;
    applyDeinterlace();
}

void Player::applyDeinterlace()
{
    if (!core_)
        return;
    const bool on = deinterlace_ == pb::Deinterlace::On || (deinterlace_ == pb::Deinterlace::Auto && streamInterlaced_);
    pb::mpv().set_property_string(core_.get(), "deinterlace", on ? "yes" : "no");
}

void Player::showNote(const QString& text)
{
    note_ = text;
    if (!core_)
        return;
    const QByteArray bytes = text.toUtf8();
    const QByteArray duration = QByteArray::number(kNoteMs);
    const char* args[] = {"show-text", bytes.constData(), duration.constData(), nullptr};
    pb::mpv().command(core_.get(), args);
}

QString Player::takePicture()
{
    if (!core_ || address_.isEmpty() || pictureSize_.isEmpty())
        return {};
    const QDir folder(picturesFolder() + QStringLiteral("/Vistrelo"));
    if (!folder.mkpath(QStringLiteral("."))) {
        qWarning("Player: the folder %s could not be made", qPrintable(folder.path()));
        return {};
    }
    const QString name = pb::pictureFileName(channelName_ ? channelName_() : QString(), QDateTime::currentDateTime());
    QString path = folder.filePath(name);
    for (int n = 2; QFileInfo::exists(path) && n < 100; ++n)
        path = folder.filePath(name.chopped(4) + QStringLiteral(" (%1).png").arg(n));
    if (QFileInfo::exists(path))
        return {};
    const QByteArray file = QFile::encodeName(path);
    // "video": the decoded frame itself, without subtitles, notes or the window's scaling.
    const char* args[] = {"screenshot-to-file", file.constData(), "video", nullptr};
    if (pb::mpv().command(core_.get(), args) < 0 || !QFileInfo::exists(path))
        return {};
    showNote(QStringLiteral("Picture saved: %1").arg(QFileInfo(path).fileName()));
    return path;
}

pb::StreamInformation Player::streamInformation() const
{
    pb::StreamInformation info;
    if (!core_ || address_.isEmpty())
        return info;
    const auto number = [this](const char* name) -> std::optional<double> {
        double value = 0;
        if (pb::mpv().get_property(core_.get(), name, MPV_FORMAT_DOUBLE, &value) < 0)
            return std::nullopt;
        return value;
    };
    const auto count = [this](const char* name) -> std::optional<qint64> {
        int64_t value = 0;
        if (pb::mpv().get_property(core_.get(), name, MPV_FORMAT_INT64, &value) < 0)
            return std::nullopt;
        return value;
    };
    info.address = pb::addressWithoutCredentials(QString::fromUtf8(identity_.isEmpty() ? address_ : identity_));
    info.container = coreProperty("file-format");
    info.videoCodec = coreProperty("video-codec");
    info.width = static_cast<int>(count("video-params/w").value_or(0));
    info.height = static_cast<int>(count("video-params/h").value_or(0));
    info.frameRate = number("container-fps");
    if (!info.frameRate)
        info.frameRate = number("estimated-vf-fps");
    if (info.width > 0)
        info.interlaced = streamInterlaced_;
    info.audioCodec = coreProperty("audio-codec");
    info.channels = static_cast<int>(count("audio-params/channel-count").value_or(0));
    info.sampleRate = static_cast<int>(count("audio-params/samplerate").value_or(0));
    const std::optional<double> videoRate = number("video-bitrate");
    const std::optional<double> audioRate = number("audio-bitrate");
    if (videoRate || audioRate)
        info.bitRate = videoRate.value_or(0) + audioRate.value_or(0);
    const std::optional<qint64> late = count("frame-drop-count");
    const std::optional<qint64> undecoded = count("decoder-frame-drop-count");
    if (late || undecoded)
        info.framesDropped = late.value_or(0) + undecoded.value_or(0);
    info.cacheSeconds = number("demuxer-cache-duration");
    return info;
}

bool Player::pictureKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_A && modifiers == Qt::NoModifier)
        cycleTracks(pb::TrackType::Audio);
    else if (event.key() == Qt::Key_S && modifiers == Qt::NoModifier)
        cycleTracks(pb::TrackType::Subtitle);
    else if (event.key() == Qt::Key_S && modifiers == Qt::ShiftModifier)
        takePicture();
    else
        return false;
    return true;
}

void Player::keyPressEvent(QKeyEvent* event)
{
    if (pictureKey(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
