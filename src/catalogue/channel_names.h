#pragma once

#include <QString>
#include <QStringView>

namespace vistrelo::catalogue {

// The channel's name in a name field ("Name;Country" or "Name"): the text before the first
// ";", blanks trimmed. Every reader of a name takes it from here, so that a favourite, the
// last channel, the search, the guide and the desktop's media title agree on it. The view
// points into `nameField`.
QStringView channelNameOf(QStringView nameField);

// A name as names are compared: lower case (Unicode case folding), accents and other
// combining marks dropped, compatibility forms (ligatures, full-width letters) spelt out,
// and the few letters that have no decomposition written as their plain base ("ß" as "ss",
// "ø" as "o", "æ" as "ae"...). So "cafe" finds "Café" and "CAFÉ", and a guide's "Orsted"
// meets a list's "Ørsted".
QString foldName(QStringView text);

}  // namespace vistrelo::catalogue
