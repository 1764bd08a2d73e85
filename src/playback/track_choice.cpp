/*
 * Turns the core's track list into Track values, labels and cycles them for menus and notes, and
 * works out which languages to ask for. Per-channel choices are stored under a key built from a
 * SHA-256 of the stream address, shared by readTrackChoice and writeTrackChoice. Preferred
 * languages come from settings or, for audio, the desktop locale; audioLanguagesFor and
 * subtitleLanguagesFor put the channel's own choice first, then the preferred ones without
 * repeats. It also strips credentials from addresses and builds names for saved pictures.
 */
#include "playback/track_choice.h"

#include "settings/settings.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace vistrelo::playback {

namespace {

// Parallel to kTypeNames: the name at an index is the core's type string for the TrackType at the
// same index.
constexpr TrackType kTypes[] = {TrackType::Video, TrackType::Audio, TrackType::Subtitle};
const char* const kTypeNames[] = {"video", "audio", "sub"};

// A code QLocale cannot map to a language is returned as given, so an unknown tag still shows
// something.
QString ownLanguageName(const QString& code)
{
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    // The language's own name for itself, without a country ("English", not "American
    // English"); where the locale data only has it with one, the English name.
    const QLocale locale(language, QLocale::World);
    QString name = locale.nativeLanguageName();
    // A native name that contains the territory's native name is replaced by the English name.
    if (name.isEmpty() || (!locale.nativeTerritoryName().isEmpty() && name.contains(locale.nativeTerritoryName())))
        name = QLocale::languageToString(language);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

bool plainCode(const QString& code)
{
    // Accepts tags such as "de" or "pt-br": one to eight letters or digits, then any number of "-"
    // parts of the same kind; empty text fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,8}(-[A-Za-z0-9]{1,8})*$"));
    return pattern.match(code).hasMatch();
}

// Keeps order and drops duplicates, also within `codes`, since each appended code is checked
// again.
void appendNew(QStringList& to, const QStringList& codes)
{
    for (const QString& code : codes) {
        if (!to.contains(code))
            to.append(code);
    }
}

QByteArray channelKey(const QByteArray& address, const char* what)
{
    // The first 32 hex digits (128 bits) of the address's SHA-256, then "/" and the kind, as in
    // "<hex>/Audio"; the same address always gives the same key.
    return QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex().left(32) + '/' + what;
}

// A key of its own per channel, built when needed.
struct ChannelKey {
    ChannelKey(const QByteArray& address, const char* what) : name(channelKey(address, what)) {}
    settings::Key<QString> key() const { return {settings::kTrackChoicesGroup, name.constData()}; }
    QByteArray name;
};

}  // namespace

std::vector<Track> tracksFromList(const QVariant& trackList)
{
    std::vector<Track> tracks;
    // A value that is not a list reads as an empty list, so it yields no tracks.
    for (const QVariant& entry : trackList.toList()) {
        const QVariantMap map = entry.toMap();
        const QString type = map.value(QStringLiteral("type")).toString();
        const auto known = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                        [&](const char* name) { return type == QLatin1String(name); });
        bool idOk = false;
        const qint64 id = map.value(QStringLiteral("id")).toLongLong(&idOk);
        // Skipped: types other than the three, ids that are not numbers, and ids of zero or less,
        // since 0 means no track in nextTrackId.
        if (known == std::end(kTypeNames) || !idOk || id <= 0)
            continue;
        Track track;
        track.id = id;
        // The position of the matched name picks the TrackType.
        track.type = kTypes[known - std::begin(kTypeNames)];
        track.language = map.value(QStringLiteral("lang")).toString();
        track.title = map.value(QStringLiteral("title")).toString();
        track.codec = map.value(QStringLiteral("codec")).toString();
        track.selected = map.value(QStringLiteral("selected")).toBool();
        tracks.push_back(track);
    }
    return tracks;
}

// Keeps the tracks in their original order, which menus and the place numbers in trackNote rely
// on.
std::vector<Track> tracksOfType(const std::vector<Track>& tracks, TrackType type)
{
    std::vector<Track> ofType;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(ofType),
                 [type](const Track& track) { return track.type == type; });
    return ofType;
}

// `place` is 1-based. With no usable language: the title, or "Track 2" for place 2. With language
// "de" and title "Commentary": "Deutsch – Commentary"; a title equal to the language name,
// ignoring case, shows the name once.
QString trackLabel(const Track& track, int place)
{
    const QString language = track.language.isEmpty() || track.language == u"und" ? QString()
                                                                                   : ownLanguageName(track.language);
    if (language.isEmpty())
        return track.title.isEmpty() ? QStringLiteral("Track %1").arg(place) : track.title;
    if (track.title.isEmpty() || track.title.compare(language, Qt::CaseInsensitive) == 0)
        return language;
    return QStringLiteral("%1 \u2013 %2").arg(language, track.title);
}

// Expects tracks of `type` only. Nothing selected gives the first id, otherwise the next. After
// the last, audio and video wrap to the first, while subtitles go to 0 (off): three subtitle
// tracks with the third selected give 0.
qint64 nextTrackId(const std::vector<Track>& ofType, TrackType type)
{
    if (ofType.empty())
        return 0;
    const auto selected = std::find_if(ofType.begin(), ofType.end(), [](const Track& t) { return t.selected; });
    if (selected == ofType.end())
        return ofType.front().id;
    if (selected + 1 != ofType.end())
        return (selected + 1)->id;
    return type == TrackType::Subtitle ? 0 : ofType.front().id;
}

QString trackNote(const std::vector<Track>& tracks, TrackType type)
{
    const std::vector<Track> ofType = tracksOfType(tracks, type);
    // Any type other than Audio is labelled "Subtitles".
    const QString kind = type == TrackType::Audio ? QStringLiteral("Audio") : QStringLiteral("Subtitles");
    const auto selected = std::find_if(ofType.begin(), ofType.end(), [](const Track& t) { return t.selected; });
    // Also the answer when the type has no tracks at all.
    if (selected == ofType.end())
        return kind + QStringLiteral(": Off");
    const int place = static_cast<int>(selected - ofType.begin()) + 1;
    // For the second of three audio tracks: "Audio: <label> (2/3)".
    return QStringLiteral("%1: %2 (%3/%4)").arg(kind, trackLabel(*selected, place)).arg(place).arg(ofType.size());
}

// The forms a stream may tag a language with: the code in lower case, its base before any "-",
// then Qt's two-letter and both three-letter codes. "de-AT" gives "de-at", "de", "deu", "ger". A
// code failing the pattern gives an empty list.
QStringList languageCodeForms(const QString& code)
{
    const QString lower = code.trimmed().toLower();
    if (!plainCode(lower))
        return {};
    QStringList forms{lower};
    // A region or script ("de-AT") is not how streams tag their tracks.
    const QString base = lower.section(u'-', 0, 0);
    const QLocale::Language language = QLocale::codeToLanguage(base);
    if (language != QLocale::AnyLanguage && language != QLocale::C) {
        appendNew(forms, {base, QLocale::languageToCode(language, QLocale::ISO639Part1),
                          QLocale::languageToCode(language, QLocale::ISO639Part2T),
                          QLocale::languageToCode(language, QLocale::ISO639Part2B)});
    }
    // languageToCode gives an empty string when a language has no code of that kind; those are
    // dropped here.
    forms.removeAll(QString());
    return forms;
}

// Other values are read as one text and split on commas, semicolons and blanks. Each code expands
// to all its forms, in order and without repeats; codes failing the pattern are dropped.
QStringList languageList(const QVariant& setting)
{
    // QSettings reads "de, en" as a list, and "de en" as one text.
    QStringList parts;
    if (setting.typeId() == QMetaType::QStringList)
        parts = setting.toStringList();
    else
        parts = {setting.toString()};
    QStringList codes;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& part : parts) {
        for (const QString& code : part.split(separators, Qt::SkipEmptyParts))
            appendNew(codes, languageCodeForms(code));
    }
    return codes;
}

PreferredLanguages readPreferredLanguages()
{
    const settings::Store store;
    PreferredLanguages preferred;
    // A stored but empty setting gives no audio preference at all, rather than the desktop's
    // language.
    if (store.contains(settings::kAudioLanguage)) {
        preferred.audio = languageList(store.read(settings::kAudioLanguage));
    } else {
        // The "C" locale of a bare session names no language.
        const QLocale::Language desktop = QLocale::system().language();
        if (desktop != QLocale::C && desktop != QLocale::AnyLanguage)
            preferred.audio = languageCodeForms(QLocale::languageToCode(desktop));
    }
    // Subtitles have no desktop fallback; only the setting counts.
    preferred.subtitles = languageList(store.read(settings::kSubtitleLanguage));
    return preferred;
}

TrackChoice readTrackChoice(const QByteArray& address)
{
    const settings::Store store;
    TrackChoice choice;
    // The stored code is checked again, and only its first form, the lower-cased code, is kept; an
    // invalid stored value leaves the choice empty.
    const QStringList audio = languageCodeForms(store.read(ChannelKey(address, "Audio").key()));
    if (!audio.isEmpty())
        choice.audioLanguage = audio.front();
    const QString subtitles = store.read(ChannelKey(address, "Subtitles").key());
    if (subtitles == u"off") {
        // An empty string means subtitles chosen off; nullopt means no choice was stored.
        choice.subtitleLanguage = QString();
    } else {
        const QStringList forms = languageCodeForms(subtitles);
        if (!forms.isEmpty())
            choice.subtitleLanguage = forms.front();
    }
    return choice;
}

void writeTrackChoice(const QByteArray& address, const TrackChoice& choice)
{
    settings::Store store;
    const ChannelKey audio(address, "Audio");
    const ChannelKey subtitles(address, "Subtitles");
    // An empty audio language removes the key instead of storing an empty value.
    if (choice.audioLanguage.isEmpty())
        store.remove(audio.key());
    else
        store.write(audio.key(), choice.audioLanguage);
    if (!choice.subtitleLanguage)
        store.remove(subtitles.key());
    else
        store.write(subtitles.key(), choice.subtitleLanguage->isEmpty() ? QStringLiteral("off") : *choice.subtitleLanguage);
    store.sync();
}

QStringList audioLanguagesFor(const TrackChoice& choice, const PreferredLanguages& preferred)
{
    // The channel's own choice comes first: "fr" before preferred "de" gives "fr", "fra", "fre",
    // "de", "deu", "ger".
    QStringList languages = languageCodeForms(choice.audioLanguage);
    appendNew(languages, preferred.audio);
    return languages;
}

QStringList subtitleLanguagesFor(const TrackChoice& choice, const PreferredLanguages& preferred)
{
    // A choice of off gives no forms, so only the preferred languages remain.
    QStringList languages = choice.subtitleLanguage ? languageCodeForms(*choice.subtitleLanguage) : QStringList();
    appendNew(languages, preferred.subtitles);
    return languages;
}

QString addressWithoutCredentials(const QString& address)
{
    QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        url.setUserInfo(QString());
        return url.toString(QUrl::FullyEncoded);
    }
    // Not a URL Qt reads: whatever stands between "//" and an "@" before the path goes.
    static const QRegularExpression userInfo(QStringLiteral("^([^:/?#]*://)[^/?#]*@"));
    QString shown = address;
    return shown.replace(userInfo, QStringLiteral("\\1"));
}

QString pictureFileName(const QString& channel, const QDateTime& when)
{
    QString name;
    // At most 80 characters of the trimmed name; control characters, "/" and "\" become "_", so
    // the name holds no path separators.
    for (const QChar c : channel.trimmed().left(80)) {
        const bool unsafe = c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\';
        name += unsafe ? QChar(u'_') : c;
    }
    // A leading dot would hide the file.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // A name left empty or blank after this falls back to "Vistrelo". "../News" gives "_News",
    // then a space, the time as year-month-day hour-minute-second with hyphens, and ".png".
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Vistrelo");
    return name.trimmed() + u' ' + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".png");
}

}  // namespace vistrelo::playback
