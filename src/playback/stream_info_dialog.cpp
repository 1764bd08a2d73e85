/*
 * Shows one read-only row per entry of streamInformationRows, built once from the player's current
 * information. A one-second timer calls refresh(), which asks the player again and rewrites each
 * value label by index, leaving the captions alone. value() finds a row by its caption's text.
 */
#include "playback/stream_info_dialog.h"

#include "playback/player.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

StreamInfoDialog::StreamInfoDialog(Player& player) : QDialog(&player), player_(player)
{
    setWindowTitle(QStringLiteral("Stream information"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The row count and order fixed here are what refresh() later matches by index.
    for (const auto& row : vistrelo::playback::streamInformationRows(player_.streamInformation())) {
        auto* caption = new QLabel(row.first, this);
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Plain text, so a codec name or address holding markup is shown as written.
        value->setTextFormat(Qt::PlainText);
        form->addRow(caption, value);
        captions_.append(caption);
        values_.append(value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &StreamInfoDialog::refresh);
    timer_.start();
    // The value labels start empty; this fills them before the first tick.
    refresh();
}

QString StreamInfoDialog::value(const QString& caption) const
{
    for (qsizetype i = 0; i < captions_.size(); ++i) {
        if (captions_[i]->text() == caption)
            return values_[i]->text();
    }
    return {};
}

void StreamInfoDialog::refresh()
{
    const auto rows = vistrelo::playback::streamInformationRows(player_.streamInformation());
    // Bounded by both lists, so a differing row count never reads past values_.
    for (qsizetype i = 0; i < rows.size() && i < values_.size(); ++i)
        values_[i]->setText(rows[i].second);
}
