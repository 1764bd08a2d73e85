#pragma once

#include <QByteArray>

namespace vistrelo::bench {

// A playlist of `entries` entries in the style of the big public and provider lists, the
// same for the same count: groups (some of several, some in "#EXTGRP" lines), logos,
// tvg-ids, countries and languages on some, provider-style names and addresses on a
// quarter, "#EXTVLCOPT" request headers on 5 % and a "|User-Agent=" suffix on 1 % of the
// entries, catch-up attributes, long titles and titles outside ASCII, CR LF line ends on
// some entries and LF on the rest. Every address (streams, logos, guides) is on
// 127.0.0.1:9, where nothing answers: a program given the list reaches nowhere else.
QByteArray makeBigPlaylist(int entries);

}  // namespace vistrelo::bench
