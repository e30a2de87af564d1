#pragma once

#include "Anchoring.h"
#include "PrintSettings.h"
#include "WindowDialogs.h"
#include "run/JoinRun.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class TForm2;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    using JoinRunner = std::function<vornalis::JoinOutcome(const vornalis::JoinSettings&, std::int32_t,
                                                           vornalis::JoinObserver&)>;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // nullptr puts the system's dialogs back.
    void SetDialogs(WindowDialogs* dialogs);
    // The join run the window drives; the engine's own unless replaced.
    void SetJoinRunner(JoinRunner runner);

    QString StatusPanelText(int panel) const;
    bool IsJoinRunning() const { return joinRunning; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectHandlers();
    void FormCreate();
    void FormShow();
    void Button1Click();
    void Button2Click();
    void Edit_MotoChange();
    void GetList_A();
    void Edit_NameExit();
    void Edit_KetaExit();
    void Edit_NodoExit();
    void Panel1Resize();
    void Button3Click();
    void Button4Click();
    void PrintSettingsChange();
    // Hands the print settings window the run as the controls describe it now.
    void UpdatePreview();

    // Runs a handler; an error escaping it goes to the error display.
    void RunHandler(const std::function<void()>& handler);
    void ShowMessage(const QString& text);
    void CheckFromExit(QCheckBox* box);
    void FieldLeft(QLineEdit* field);
    void SetStatusPanelText(int panel, const QString& text);
    vornalis::JoinSettings JoinSettingsFromControls() const;
    vornalis::JoinOutcome RunJoinOffThread(const vornalis::JoinSettings& settings, std::int32_t Nodo);

    void FollowWindowFrame();
    QSize ShownClientSize() const;
    void PlaceAtShownSize();

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<WindowDialogs> systemDialogs;
    WindowDialogs* dialogs;
    JoinRunner joinRunner;
    std::unique_ptr<QObject> digitsOnlyFilter;
    std::unique_ptr<QObject> inputDiscarder;
    std::unique_ptr<QObject> folderDropFilter;
    // Made on first use, then kept (hidden when closed) until the main window goes.
    TForm2* printForm = nullptr;
    PrintSettings printSettings;
    QString lastFailureCause;
    AnchoredControls anchoredControls;
    // The box that a mouse press is giving the focus to while a field's exit handler runs.
    QWidget* boxTakingFocusByMouse = nullptr;
    QMargins knownFrame;
    int laidOutWidth = 0;
    bool shownOnce = false;
    bool placementAwaitsFrame = false;
    bool joinRunning = false;
};
