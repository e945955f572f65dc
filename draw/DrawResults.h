#pragma once

#include <QString>

// The results board's text: the main title, "抽奖结果", each prize that has winners with its
// winners, and the record's latest fingerprint to be photographed at the event. Lines end in \r.
QString ResultsBoardText(const QString& mainTitle);
