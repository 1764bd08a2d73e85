#pragma once

#include <QStringList>
#include <QtGlobal>

namespace vistrelo::test {

// Collects the warnings Qt's logger is given while it lives, instead of printing them.
class WarningRecorder {
public:
    WarningRecorder() { previous_ = qInstallMessageHandler(&WarningRecorder::record); }
    ~WarningRecorder()
    {
        qInstallMessageHandler(previous_);
        list().clear();
    }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    const QStringList& warnings() const { return list(); }
    QString joined() const { return list().join(u'\n'); }
    // Whether one warning holds `part`, and `alsoPart` too when given.
    bool hasLine(const QString& part, const QString& alsoPart = {}) const
    {
        for (const QString& line : list()) {
            if (line.contains(part) && line.contains(alsoPart))
                return true;
        }
        return false;
    }

private:
    static QStringList& list()
    {
        static QStringList warnings;
        return warnings;
    }
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            list().append(text);
    }
    QtMessageHandler previous_;
};

}  // namespace vistrelo::test
