// XMLTV reading: <tv> holds <channel id="..."><display-name>...</display-name></channel>
// elements, then <programme start="..." stop="..." channel="..."><title>...</title>
// </programme> elements. Only the first title of a programme is kept.
#include "guide/xmltv_reader.h"

#include "guide/inflating_device.h"

#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>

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
        if (!xml_.readNextStartElement() || xml_.name() != u"tv") {
            report.result = xml_.hasError() ? ReadResult::XmlError : ReadResult::NotXmltv;
            report.message = xml_.hasError() ? xml_.errorString() : QStringLiteral("no <tv> element");
            return report;
        }
        while (xml_.readNextStartElement()) {
            if (cancelled())
                break;
            if (xml_.name() == u"programme")
                readProgramme(report);
            else if (xml_.name() == u"channel")
                readChannel();
            else
                xml_.skipCurrentElement();
        }
        if (cancelled()) {
            report.result = ReadResult::Cancelled;
        } else if (xml_.hasError()) {
            report.result = ReadResult::XmlError;
            report.message = QStringLiteral("line %1: %2").arg(xml_.lineNumber()).arg(xml_.errorString());
        }
        return report;
    }

private:
    bool cancelled()
    {
        // Checked once in a while: an atomic load per element would show in the profile.
        if (!scope_.cancel || (++elements_ & 0xFF) != 0)
            return cancelledSeen_;
        cancelledSeen_ = scope_.cancel->load(std::memory_order_relaxed);
        return cancelledSeen_;
    }

    void readChannel()
    {
        const QString id = xml_.attributes().value(QLatin1StringView("id")).toString();
        QStringList names;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"display-name")
                names.append(xml_.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
            else
                xml_.skipCurrentElement();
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
        into_.addChannel(id, names);
    }

    void readProgramme(ReadReport& report)
    {
        const QXmlStreamAttributes attributes = xml_.attributes();
        const QStringView channel = attributes.value(QLatin1StringView("channel"));
        // A programme of a channel the guide never declared still counts when the list
        // names its id.
        QString key = foldedId(channel);
        if (!wantedGuideIds_.contains(key)) {
            if (key.isEmpty() || !scope_.wanted.ids.contains(key)) {
                xml_.skipCurrentElement();
                return;
            }
            wantedGuideIds_.insert(key);
            into_.addChannel(key, {});
        }
        const std::optional<qint64> start = parseXmltvTime(attributes.value(QLatin1StringView("start")));
        const std::optional<qint64> stop = parseXmltvTime(attributes.value(QLatin1StringView("stop")));
        if (!start || !stop || *stop <= *start) {
            ++report.skippedProgrammes;
            xml_.skipCurrentElement();
            return;
        }
        if (*stop < scope_.nowMs - scope_.keepBeforeMs || *start > scope_.nowMs + scope_.keepAheadMs) {
            xml_.skipCurrentElement();
            return;
        }
        QString title;
        while (xml_.readNextStartElement()) {
            if (title.isNull() && xml_.name() == u"title")
                title = xml_.readElementText(QXmlStreamReader::SkipChildElements).simplified();
            else
                xml_.skipCurrentElement();
        }
        if (xml_.hasError())
            return;
        if (title.isEmpty()) {
            ++report.skippedProgrammes;
            return;
        }
        into_.addProgramme(key, Programme{*start, *stop, title});
    }

    QXmlStreamReader xml_;
    const ReadScope& scope_;
    GuideData& into_;
    QSet<QString> wantedGuideIds_;
    quint32 elements_ = 0;
    bool cancelledSeen_ = false;
};

bool isGzip(QIODevice& device)
{
    const QByteArray magic = device.peek(2);
    return magic.size() == 2 && quint8(magic[0]) == 0x1f && quint8(magic[1]) == 0x8b;
}

}  // namespace

ReadReport readXmltv(QIODevice& device, const ReadScope& scope, GuideData& into)
{
    if (isGzip(device)) {
        InflatingDevice inflated(device, scope.maxInflatedBytes);
        if (!inflated.open(QIODevice::ReadOnly))
            return {ReadResult::GzipError, QStringLiteral("cannot start decompressing"), 0};
        ReadReport report = Reader(inflated, scope, into).run();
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
    if (!limited.open(QIODevice::ReadOnly))
        return {ReadResult::XmlError, QStringLiteral("cannot read"), 0};
    ReadReport report = Reader(limited, scope, into).run();
    if (limited.exceeded())
        report = {ReadResult::TooLarge, QStringLiteral("more than %1 bytes").arg(scope.maxInflatedBytes),
                  report.skippedProgrammes};
    return report;
}

}  // namespace vistrelo::guide
