/*
 * Adapts a QComboBox to the catalogue's CountryBox interface, passing each call straight to the
 * box it refers to, which must outlive the adapter.
 */
#pragma once

#include "catalogue/channel_tables.h"

#include <QComboBox>

namespace vistrelo {

// The main window's country box as a load sees it.
class ComboCountryBox final : public catalogue::CountryBox {
public:
    explicit ComboCountryBox(QComboBox& box) : box_(box) {}
    int count() const override { return box_.count(); }
    QString itemText(int index) const override { return box_.itemText(index); }
    void addItem(const QString& text) override { box_.addItem(text); }
    void addItems(const QStringList& texts) override { box_.addItems(texts); }
    // Empty text when no item is selected.
    QString selectedText() const override { return box_.currentIndex() < 0 ? QString() : box_.currentText(); }

private:
    QComboBox& box_;
};

}  // namespace vistrelo
