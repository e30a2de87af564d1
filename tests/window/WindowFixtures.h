#pragma once

// What the window tests share: stand-ins for the dialogs and the join run, page
// folders, and a fresh main window wired to them.

#include "MainForm.h"
#include "run/JoinRun.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <optional>
#include <vector>

inline QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct ShownMessage {
    QString text;
    bool underBusyCursor;
};

// Answers the folder dialog from a queue and records every box instead of showing it.
class RecordingDialogs final : public WindowDialogs {
public:
    std::optional<QString> ChooseFolder(QWidget*, const QString& instruction) override {
        instructions << instruction;
        const QString answer = folderAnswers.value(0);
        if (!folderAnswers.isEmpty()) {
            folderAnswers.removeFirst();
        }
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }
    void ShowMessage(QWidget*, const QString& text) override {
        messages.push_back({text, QApplication::overrideCursor() != nullptr});
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    std::optional<QString> ChooseSaveFile(QWidget*, const QString& caption, const QString&) override {
        saveCaptions << caption;
        const QString answer = saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.takeFirst();
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const ShownMessage& message : messages) {
            texts << message.text;
        }
        return texts;
    }

    // An empty answer cancels the dialog.
    QStringList folderAnswers;
    QStringList saveFileAnswers;
    QStringList saveCaptions;
    QStringList instructions;
    std::vector<ShownMessage> messages;
    QStringList errors;
};

// A join run that reports its first spread, then waits until the test opens the
// gate, then reports the rest and gives the outcome it was told to.
class GatedRunner {
public:
    vornalis::JoinOutcome operator()(const vornalis::JoinSettings& settings, std::int32_t Nodo,
                                     vornalis::JoinObserver& observer) {
        ++calls;
        lastNodo = Nodo;
        vornalis::JoinOutcome outcome;
        for (std::size_t i = 0; i < settings.nameList.size(); ++i) {
            observer.SpreadStarted(i, settings.nameList[i]);
            if (i == 0) {
                gate.acquire();
            }
            if (fail && i == 1) {
                outcome.failure = vornalis::JoinFailure{i, "the test's failure", {}};
                return outcome;
            }
            observer.SpreadWritten(i);
            ++outcome.spreadsWritten;
        }
        return outcome;
    }

    std::atomic<int> calls = 0;
    std::atomic<std::int32_t> lastNodo = -1;
    bool fail = false;
    QSemaphore gate;
};

// Page images p01.png, p02.png, ... of distinct colours, 30 x 40 pixels.
inline void WritePages(const QString& folder, int count) {
    for (int page = 1; page <= count; ++page) {
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((page * 40) % 360, 200, 220));
        const QString name = QStringLiteral("p%1.png").arg(page, 2, 10, QLatin1Char('0'));
        QVERIFY(image.save(QDir(folder).filePath(name)));
    }
}

inline QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row) {
        items << list->item(row)->text();
    }
    return items;
}

// A fresh window with recording dialogs for each test.
struct Window {
    Window() {
        form.SetDialogs(&dialogs);
        form.SetJoinRunner(
            [this](const vornalis::JoinSettings& settings, std::int32_t Nodo,
                   vornalis::JoinObserver& observer) { return runner(settings, Nodo, observer); });
    }

    template <class Control> Control* Get(const char* name) {
        auto* control = form.findChild<Control*>(QString::fromLatin1(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }

    bool Show() {
        form.show();
        return QTest::qWaitForWindowActive(&form);
    }

    // Fills the lists from a folder of pages chosen with the source browse button.
    void ChooseSource(const QString& folder) {
        dialogs.folderAnswers.push_back(folder);
        QTest::mouseClick(Get<QPushButton>("Button1"), Qt::LeftButton);
    }

    // Replaces a field's text by typing, as a user who selects it all first.
    void Type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }

    QPoint CentreInWindow(QWidget* control) { return control->mapTo(&form, control->rect().center()); }

    RecordingDialogs dialogs;
    GatedRunner runner;
    TForm1 form;
};
