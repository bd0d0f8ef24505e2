// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <memory>

// Declares a Qt Test object whose private slots QTest runs one by one as test cases. Each slot
// ending in _data feeds rows to the slot of the same name without that suffix. The window type is
// only forward-declared and is held through a unique_ptr.
class CTestWindow;

class ZentrimDlgTest : public QObject {
    Q_OBJECT
public:
    ZentrimDlgTest();
    // Declared here rather than defaulted inline, because the unique_ptr member needs CTestWindow
    // to be a complete type wherever the destructor is defined.
    ~ZentrimDlgTest() override;

private slots:
    // QTest calls init before each test function and cleanup after it, even after a failure.
    void init();
    void cleanup();

    void startupInsertsTheTabsLoadsTheSettingsAndInstallsTheCallbacks();
    void aStoredTabSelectsItsPage_data();
    void aStoredTabSelectsItsPage();
    void startupWithoutACarrierBoardShowsTheErrorAndEnds();
    void startupFailuresEndTheProcessWithStatusOne_data();
    void startupFailuresEndTheProcessWithStatusOne();
    void withoutAWindowSystemTheStartSaysWhyAndEnds_data();
    void withoutAWindowSystemTheStartSaysWhyAndEnds();
    void resetLeavesExactlyItsLines();
    void aFailingResetIsReportedAndThePagesComeBack();
    void aSentWordIsLoggedWithItsModel();
    void twoNotificationsBeforeTheFirstIsHandledAreBothLoggedOnce();
    void okSavesEveryPageAndTheTabAndCancelSavesNothing();
    void configureFpgaLogsItsLinesAndLocksTheBitstreamMeanwhile();
    void readAndStoreFlowsLogTheirHeadingsAndResults();
    void aReadThatGetsNoBytesEnds();
    void whileAnOperationRunsEveryOtherActionIsRefused();
    void theHostTakesOneActionUntilItsEndHasBeenShown();
    void numberFieldsTakeTheirDefaultAndTheLeadingNumber();
    void browsingOffersTheFiltersAndKeepsTheFieldWhenCancelled();
    void pageStatesEnableWhatTheirStateAllows();
    void aPageWithoutMainWindowGetsTheFailureValues();
    void theProgramNamesItself();
    void theAboutBoxOpensFromTheWindowMenu();
    void helpWithoutItsFileSaysSo();
    void directoriesUseThisPlatformsSeparator();
    void theLogPaneKeepsEveryLine();
    void enterAndEscapeInAFieldLeaveTheWindowOpen();
    void theWindowResizesAroundItsLogAndRemembersItsPlace();

private:
    void WriteStore(const QString& text);
    QString StoreText() const;
    CTestWindow* Start();

    // When QTemporaryDir is destroyed, it removes its directory by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CTestWindow> m_window;
    QString m_home;
};
