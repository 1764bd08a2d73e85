// XMLTV reading: <tv> holds <channel id="..."><display-name>...</display-name><icon src="..."/>
// </channel> elements, then <programme start="..." stop="..." channel="..."><title>...</title>
// <sub-title>...</sub-title><desc>...</desc></programme> elements. Each text may come in
// several languages ("lang"): the desktop's is kept, else the first. A DOCTYPE's external
// DTD and external entities are never fetched: the XML reader does not resolve them.
#include "guide/xmltv_reader.h"

#include "guide/inflating_device.h"
#include "guide/markup_guard.h"

#include <QIODevice>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

namespace vistrelo::guide {
namespace {

class Reader {
public:
    Reader(QIODevice& device, const ReadScope& scope, GuideData& into)
        : xml_(&device), scope_(scope), into_(into)
    {
    }

    ReadReport run()
    {
        ReadReport report;
        if (!nextStartElement() || xml_.name() != u"tv") {
            report.result = xml_.hasError() ? ReadResult::XmlError : ReadResult::NotXmltv;
            report.message = xml_.hasError() ? xml_.errorString() : QStringLiteral("no <tv> element");
            return finished(report);
        }
        while (nextStartElement()) {
            if (xml_.name() == u"programme")
                readProgramme(report);
            else if (xml_.name() == u"channel")
                readChannel();
            else
                skipElement();
        }
        if (xml_.hasError()) {
            report.result = ReadResult::XmlError;
            report.message = QStringLiteral("line %1: %2").arg(xml_.lineNumber()).arg(xml_.errorString());
        }
        return finished(report);
    }

private:
    ReadReport finished(ReadReport report) const
    {
        if (cancelled_ || (scope_.cancel && scope_.cancel->load(std::memory_order_relaxed)))
            report.result = ReadResult::Cancelled;
        else if (tooDeep_)
            report = {ReadResult::TooDeep, QStringLiteral("elements nested deeper than %1 at line %2")
                                               .arg(kMaxDepth).arg(xml_.lineNumber()),
                      report.skippedProgrammes};
        return report;
    }

    // Every token passes here: the depth is counted, and cancelling is looked at once in a
    // while (an atomic load per token would show in the profile). Either ends the read as
    // an error, which unwinds every loop below.
    void next()
    {
        xml_.readNext();
        if (xml_.isStartElement()) {
            if (++depth_ > kMaxDepth) {
                tooDeep_ = true;
                xml_.raiseError(QStringLiteral("nested too deep"));
                return;
            }
            if (scope_.cancel && (++elements_ & 0xFF) == 0 && scope_.cancel->load(std::memory_order_relaxed)) {
                cancelled_ = true;
                xml_.raiseError(QStringLiteral("cancelled"));
            }
        } else if (xml_.isEndElement()) {
            --depth_;
        }
    }

    // On to the next element inside the current one; false at the current one's end.
    bool nextStartElement()
    {
        while (!xml_.atEnd()) {
            next();
            if (xml_.isStartElement())
                return true;
            if (xml_.isEndElement())
                return false;
        }
        return false;
    }

    // Past the end of the current element, its text and children unread.
    void skipElement()
    {
        for (int level = 1; level > 0 && !xml_.atEnd();) {
            next();
            if (xml_.isStartElement())
                ++level;
            else if (xml_.isEndElement())
                --level;
        }
    }

    // The current element's text (children's left out), capped as it arrives; with
    // `firstLine`, only its first line that holds anything.
    QString readText(qsizetype maxChars, bool firstLine = false)
    {
        CappedText text(maxChars);
        bool started = false;
        bool ended = false;
        while (!xml_.atEnd()) {
            next();
            if (xml_.isCharacters()) {
                QStringView piece = xml_.text();
                if (firstLine && !ended && !text.isCut()) {
                    if (!started) {
                        qsizetype blank = 0;
                        while (blank < piece.size() && piece[blank].isSpace())
                            ++blank;
                        piece = piece.sliced(blank);
                        started = !piece.isEmpty();
                    }
                    const auto lineEnd = std::find_if(piece.begin(), piece.end(), [](QChar c) {
                        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
                    });
                    if (lineEnd != piece.end()) {
                        piece = piece.first(lineEnd - piece.begin());
                        ended = true;
                    }
                    text.append(piece);
                } else if (!firstLine && !text.isCut()) {
                    text.append(piece);
                }
            } else if (xml_.isStartElement()) {
                skipElement();
            } else if (xml_.isEndElement()) {
                break;
            }
        }
        return text.result();
    }

    // One text of a programme in one of its languages: the first that holds anything is
    // kept until one in the desktop's language comes.
    struct LocalisedText {
        QString text;
        bool matched = false;
    };

    void readLocalised(LocalisedText& kept, qsizetype maxChars, bool firstLine = false)
    {
        const QStringView lang = xml_.attributes().value(QLatin1StringView("lang"));
        const bool matches = !scope_.language.isEmpty()
                             && lang.split(u'-').front().split(u'_').front().compare(scope_.language, Qt::CaseInsensitive) == 0;
        if (kept.matched || (!kept.text.isEmpty() && !matches)) {
            skipElement();
            return;
        }
        QString text = readText(maxChars, firstLine);
        if (!text.isEmpty())
            kept = {std::move(text), matches};
    }

    void readChannel()
    {
        const QString id = xml_.attributes().value(QLatin1StringView("id")).toString();
        QStringList names;
        QString icon;
        while (nextStartElement()) {
            if (xml_.name() == u"display-name" && names.size() < kMaxDisplayNames) {
                names.append(readText(kMaxNameChars));
            } else if (xml_.name() == u"icon" && icon.isEmpty()) {
                const QStringView src = xml_.attributes().value(QLatin1StringView("src")).trimmed();
                if (src.size() <= kMaxIconChars)
                    icon = src.toString();
                skipElement();
            } else {
                skipElement();
            }
        }
        const QString key = foldedId(id);
        if (key.isEmpty())
            return;
        bool wanted = scope_.wanted.ids.contains(key);
        for (qsizetype i = 0; !wanted && i < names.size(); ++i)
            wanted = scope_.wanted.names.contains(normalisedName(names[i]));
        if (!wanted)
            return;
        wantedGuideIds_.insert(key);
        into_.addChannel(id, names, icon);
        // A channel declared after programmes of its id: they are looked at anew.
        lastChannel_ = QString();
    }

    void readProgramme(ReadReport& report)
    {
        std::optional<qint64> start, stop;
        {
            // Let go of before reading on: while a copy of the attributes lives, the XML
            // reader copies its whole buffer at its next token.
            const QXmlStreamAttributes attributes = xml_.attributes();
            const QStringView channel = attributes.value(QLatin1StringView("channel"));
            // Programmes come channel by channel: the channel's key and whether it is
            // wanted are worked out once for each run of them.
            if (lastChannel_.isNull() || channel != lastChannel_) {
                lastChannel_ = channel.toString();
                lastKey_ = foldedId(channel);
                // A programme of a channel the guide never declared still counts when the
                // list names its id.
                lastWanted_ = wantedGuideIds_.contains(lastKey_);
                if (!lastWanted_ && !lastKey_.isEmpty() && scope_.wanted.ids.contains(lastKey_)) {
                    wantedGuideIds_.insert(lastKey_);
                    into_.addChannel(lastKey_, {});
                    lastWanted_ = true;
                }
            }
            if (lastWanted_) {
                // The stop is optional: without one the programme lasts until the channel's next.
                start = parseXmltvTime(attributes.value(QLatin1StringView("start")));
                const QStringView stopText = attributes.value(QLatin1StringView("stop"));
                stop = stopText.trimmed().isEmpty() ? kOpenEnd : parseXmltvTime(stopText);
            }
        }
        if (!lastWanted_) {
            skipElement();
            return;
        }
        const QString& key = lastKey_;
        if (!start || !stop || *stop <= *start) {
            ++report.skippedProgrammes;
            skipElement();
            return;
        }
        // Times shown on a shifted channel are the guide's moved by up to this much.
        const qint64 slack = scope_.wanted.maxShiftMs;
        const qint64 endsBy = *stop == kOpenEnd ? *start + kOpenProgrammeMs : *stop;
        if (endsBy < scope_.nowMs - scope_.keepBeforeMs - slack || *start > scope_.nowMs + scope_.keepAheadMs + slack) {
            skipElement();
            return;
        }
        LocalisedText title;
        LocalisedText subTitle;
        LocalisedText description;
        while (nextStartElement()) {
            if (xml_.name() == u"title")
                readLocalised(title, kMaxTitleChars);
            else if (xml_.name() == u"sub-title")
                readLocalised(subTitle, kMaxTitleChars);
            else if (xml_.name() == u"desc")
                readLocalised(description, kMaxDescriptionChars, true);
            else
                skipElement();
        }
        if (xml_.hasError())
            return;
        if (title.text.isEmpty()) {
            ++report.skippedProgrammes;
            return;
        }
        into_.addProgramme(key, Programme{*start, *stop, std::move(title.text), std::move(subTitle.text),
                                          std::move(description.text)});
    }

    QXmlStreamReader xml_;
    const ReadScope& scope_;
    GuideData& into_;
    QSet<QString> wantedGuideIds_;
    QString lastChannel_;  // the channel attribute of the last programme, as written
    QString lastKey_;      // folded
    bool lastWanted_ = false;
    int depth_ = 0;
    quint32 elements_ = 0;
    bool cancelled_ = false;
    bool tooDeep_ = false;
};

bool isGzip(QIODevice& device)
{
    const QByteArray magic = device.peek(2);
    return magic.size() == 2 && quint8(magic[0]) == 0x1f && quint8(magic[1]) == 0x8b;
}

// The guard between the bytes and the XML reader; says why the read ended when it did.
ReadReport readGuarded(QIODevice& device, const ReadScope& scope, GuideData& into)
{
    MarkupGuard guard(device, kMaxTextRunUnits, kMaxMarkupUnits, scope.cancel);
    // Unbuffered: the XML reader reads in blocks of its own, and each layer of buffering
    // would copy every byte once more.
    if (!guard.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {ReadResult::XmlError, QStringLiteral("cannot read"), 0};
    ReadReport report = Reader(guard, scope, into).run();
    if (guard.state() == MarkupGuard::State::MarkupTooLong && report.result != ReadResult::Cancelled)
        report = {ReadResult::MarkupTooLong, guard.errorString(), report.skippedProgrammes};
    return report;
}

}  // namespace

QString desktopLanguage()
{
    return QLocale::languageToCode(QLocale().language(), QLocale::ISO639Part1);
}

bool isBadGuide(ReadResult result)
{
    return result != ReadResult::Complete && result != ReadResult::Cancelled;
}

ReadReport readXmltv(QIODevice& device, const ReadScope& scope, GuideData& into)
{
    if (isGzip(device)) {
        InflatingDevice inflated(device, scope.maxInflatedBytes);
        if (!inflated.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return {ReadResult::GzipError, QStringLiteral("cannot start decompressing"), 0};
        ReadReport report = readGuarded(inflated, scope, into);
        // The XML reader only sees a device that stopped; say why it stopped.
        if (inflated.state() == InflatingDevice::State::TooLarge)
            report = {ReadResult::TooLarge, QStringLiteral("more than %1 bytes inflated").arg(scope.maxInflatedBytes),
                      report.skippedProgrammes};
        else if (inflated.state() == InflatingDevice::State::Damaged)
            report = {ReadResult::GzipError, inflated.errorString(), report.skippedProgrammes};
        return report;
    }
    // A plain guide is capped the same way: the cap is on what is parsed.
    LimitedDevice limited(device, scope.maxInflatedBytes);
    if (!limited.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {ReadResult::XmlError, QStringLiteral("cannot read"), 0};
    ReadReport report = readGuarded(limited, scope, into);
    if (limited.exceeded())
        report = {ReadResult::TooLarge, QStringLiteral("more than %1 bytes").arg(scope.maxInflatedBytes),
                  report.skippedProgrammes};
    return report;
}

}  // namespace vistrelo::guide
