#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vistrelo::playback {

// The address as it may be handed to the player core, or nothing when it must not reach
// it. Only well-formed URLs of network schemes pass: anything else could make the core
// open local files or run its own protocols (file://, edl://, av://, memory://, paths).
// Surrounding blanks are dropped and the scheme is lower-cased, since the core matches
// schemes case-sensitively; the rest is passed on byte for byte.
std::optional<QByteArray> playableStreamAddress(const QString& address);

// The cheap part of that check, for lists of many thousand entries: a network scheme the
// player plays, "//", a host (but for udp and rtp), no blanks or control characters.
// Every address playableStreamAddress passes (once trimmed) passes here.
bool mayBePlayable(QStringView address);

// The schemes that pass, lower case.
const QStringList& networkSchemes();

}  // namespace vistrelo::playback
