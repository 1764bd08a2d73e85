#pragma once

#include "buttons/lumo_buttons_h.h"
#include "shell/form1.h"
#include "support/message_recorder.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace vistrelo::test {

// A main window in a fresh working folder, with message boxes recorded.
class Form1Fixture : public ::testing::Test {
protected:
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    std::unique_ptr<Form1> form = std::make_unique<Form1>();

    // The window goes while a derived fixture's settings folder is still there: it writes
    // what is pending (the channel played last) when it goes.
    void TearDown() override { form.reset(); }

    void writeCatalogue(const QByteArray& text) { ASSERT_TRUE(folder.writeCatalogueFile(text + "\r\n")); }
    QByteArray catalogueBytes() const { return folder.catalogueFile(); }

    // A catalogue of `n` channels named "C0".."C<n-1>".
    static QByteArray numberedCatalogue(int n)
    {
        QByteArrayList records;
        for (int i = 0; i < n; ++i)
            records << "C" + QByteArray::number(i) + "`http://127.0.0.1:9/" + QByteArray::number(i) + "``";
        return records.join('}');
    }

    void loadAndList()
    {
        form->loadChannelsFromFile();
        bool favourites = false;
        form->loadChannels(favourites);
    }

    QStringList enabledButtons() const
    {
        QStringList out;
        for (auto* b : form->lumoButtons_H1)
            out << (b->Enabled() ? "1" : "0");
        return out;
    }

    QColor labelColour(int i) const { return form->Label1[i]->palette().color(QPalette::WindowText); }
};

inline const QColor kLightGreen(128, 255, 128);
inline const QColor kGrey(128, 128, 128);

}  // namespace vistrelo::test
