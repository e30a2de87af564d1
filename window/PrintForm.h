#pragma once

#include "PrintSettings.h"
#include "SheetLabels.h"
#include "SpreadPictures.h"
#include "WindowDialogs.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SheetsView;

namespace Ui {
class TForm2;
}

// The print settings window: the settings a run adds for printing, a preview
// of every sheet the run makes and, after a run that failed, why. Not modal;
// the main window owns it and closes it with itself.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    void SetDialogs(WindowDialogs* dialogs);
    PrintSettings Settings() const;

    // Shows the sheets of that run, drawn anew soon after it changes what
    // they look like; or, when refusal is not empty, that text instead.
    void PreviewRun(const SpreadPictureRequest& run, const QString& refusal);
    // Why the last run failed; empty when it did not.
    void ShowFailureCause(const QString& cause);

    // The makers of the small and the large pictures, which tests replace.
    SpreadPictures& SmallPictures() { return *smallPictures; }
    SpreadPictures& LargePictures() { return *largePictures; }

signals:
    void SettingsChanged();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // What the pictures of a run depend on; the other settings change only labels.
    struct PictureKey {
        std::vector<std::string> pageList;
        std::string sourceFolderText;
        vornalis::Binding binding = vornalis::Binding::right;
        std::int32_t Nodo = 0;
        PrintSettings settings;
        friend bool operator==(const PictureKey&, const PictureKey&) = default;
    };

    void ConnectHandlers();
    void FollowPaper();
    void FollowDuplex();
    void FollowSplit();
    void Button_PdfClick();
    void Button_RyomenTestClick();
    void SheetClick(std::size_t sheet);
    void ShowNoSheets(const QString& why);
    // What the preview's sheets would get wrong; hidden when empty.
    void ShowWarning(const QString& warning);
    void MakeSmallPictures();
    void MakeLargePictures();
    PictureKey KeyOf(const SpreadPictureRequest& run) const;

    std::unique_ptr<Ui::TForm2> ui;
    WindowDialogs* dialogs = nullptr;
    SheetsView* sheets = nullptr;
    QWidget* largeWindow = nullptr;
    SheetsView* largeSheet = nullptr;
    std::unique_ptr<SpreadPictures> smallPictures;
    std::unique_ptr<SpreadPictures> largePictures;
    QTimer picturesDelay;
    SpreadPictureRequest shownRun;
    std::vector<SpreadLabels> shownLabels;
    std::optional<PictureKey> shownKey;
    std::optional<std::size_t> largeSheetIndex;
};
