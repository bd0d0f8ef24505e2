// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a board of ryn-server, through the network carrier driver: each case does the
// same on a local board and through a server and holds the two to each other (the log, the files,
// what the module received), so that the window cannot tell them apart; and a server that goes
// while the window is idle ends the next action as a local board that has gone does.
#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ActionWait.h"
#include "ChildServer.h"
#include "ControlIds.h"
#include "DlgRynFPGA.h"
#include "InProcessServer.h"
#include "ModuleLibrary.h"
#include "PageControls.h"
#include "PageTestWindow.h"
#include "Ryn412Fields.h"
#include "RynSim.h"
#include "StderrCapture.h"
#include "ZentrimDlg.h"

using rynsim::Carrier;
using rynsim::Link;

namespace {

class CRemoteTestWindow : public CZentrimDlg {
public:
    CRemoteTestWindow() : CZentrimDlg(nullptr, ProgramPages()) {}
    std::vector<std::string> m_errors;

protected:
    void EndProcess(int) override {}
    void ShowStartupError(const std::string& text) override { m_errors.push_back(text); }
};

enum class Board { kLocal, kThroughServer };

const char* BoardName(Board board) {
    return board == Board::kLocal ? "local" : "through the server";
}

// One line per entry: a difference names the operation, the link and, for writes, the bytes.
QStringList TraceLines() {
    QStringList lines;
    for (const rynsim::TraceEntry& entry : rynsim::Trace(Carrier::kPci, 0)) {
        lines << QString("kind %1 link %2 channel %3 transfer %4 bytes %5 driver buffer %6 data %7")
                     .arg(static_cast<int>(entry.kind))
                     .arg(static_cast<int>(entry.link))
                     .arg(entry.channel)
                     .arg(entry.transferKind)
                     .arg(entry.bytes)
                     .arg(entry.driverBuffer)
                     .arg(QByteArray(reinterpret_cast<const char*>(entry.data.data()),
                                     static_cast<qsizetype>(entry.data.size()))
                              .toHex());
    }
    return lines;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The Ryn412 module of every case, fresh, with a noisy sine so that no two samples repeat alike.
void FreshWorld() {
    rynsim::ResetWorld();
    rynsim::SetFreshModulesConfigured(true);
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn412);
    rynsim::Signal signal;
    signal.noise = 0.1;
    rynsim::SetSignal(Carrier::kPci, 0, signal);
}

}  // namespace

class ZentrimRemoteTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CPageTestPlace> m_place;
    std::unique_ptr<ryntest::InProcessServer> m_server;
    std::unique_ptr<CRemoteTestWindow> m_window;
    std::string m_startErrors;  // standard error while the window started

    QString Log() const { return QString::fromStdString(m_window->ActionHost()->LogText()); }
    template <typename T = QAbstractButton>
    T* PageControl(int id) const {
        return ::PageControl<T>(m_window->Page(0), id);
    }
    // Clicks and waits for the action's end; one that outlives the wait is stopped, so that the
    // window can still close.
    void Click(QAbstractButton* button, int timeoutMs = 60000) {
        QTest::mouseClick(button, Qt::LeftButton);
        if (!WaitForActions(timeoutMs)) {
            m_window->OnStop();
            QFAIL("the action did not end");
        }
    }
    void ClickPage(int id, int timeoutMs = 60000) { Click(PageControl(id), timeoutMs); }
    void ClickReset(int timeoutMs = 60000) {
        Click(FindControl<QAbstractButton>(m_window.get(), IDC_RESET), timeoutMs);
    }
    void SetText(int id, const QString& text) { PageControl<QLineEdit>(id)->setText(text); }
    // A folder of the run's own, as the window's current folder, where the page stores its files.
    QString EnterFolder(const QString& name) {
        const QString path = m_place->Path(name);
        QDir().mkpath(path);
        QDir::setCurrent(path);
        return path;
    }

    // Starts the window on the local simulated board or on the same board through a server in
    // this process; the world is set up before.
    void Start(Board board) {
        if (board == Board::kThroughServer) {
            m_server = std::make_unique<ryntest::InProcessServer>();
        }
        StartWindow();
    }
    // Starts the window on whatever board the environment names.
    void StartWindow() {
        m_window = std::make_unique<CRemoteTestWindow>();
        ryntest::StderrCapture errors;
        const bool started = m_window->OnInitDialog();
        m_startErrors = errors.Text();
        QVERIFY2(started, m_startErrors.c_str());
        QVERIFY(m_window->Page(0) != nullptr);
    }
    void Stop() {
        m_window.reset();
        ryntest::BuiltLibrary().Close(nullptr);
        m_server.reset();
    }
    // The run through the server did go through it: the window's start connected to it.
    void ExpectItWentThroughTheServer() {
        QVERIFY(m_server != nullptr);
        bool connected = false;
        for (const std::string& line : m_server->Log()) {
            connected = connected || line.find("connected to the PCI carrier") != std::string::npos;
        }
        QVERIFY2(connected, "the server saw no client: the window took the local driver");
    }

private slots:
    void init() { m_place = std::make_unique<CPageTestPlace>(); }
    void cleanup() {
        Stop();
        m_place.reset();
    }

    // The start, Configure ADC and an acquisition of more than two read blocks, with bytes to
    // avoid: the same lines, the same files to the byte and the same words and reads at the module.
    void startAndAcquisitionMatchTheLocalBoard() {
        struct Seen {
            QString startLog;
            std::string startErrors;
            QStringList tabs;
            QString configureLog;
            QString acquireLog;
            QByteArray fileA;
            QByteArray fileB;
            QStringList trace;
        };
        Seen seen[2];
        for (const Board board : {Board::kLocal, Board::kThroughServer}) {
            Seen& run = seen[static_cast<int>(board)];
            const QString folder = EnterFolder(BoardName(board));
            FreshWorld();
            Start(board);
            if (QTest::currentTestFailed()) {
                return;
            }
            run.startLog = Log();
            run.startErrors = m_startErrors;
            for (int i = 0; i < m_window->Tabs()->count(); ++i) {
                run.tabs << m_window->Tabs()->tabText(i);
                QVERIFY(m_window->ModuleObject(static_cast<uint32_t>(i)) != nullptr);
            }
            ClickPage(IDC_DEFAULT_VALUES);
            rynsim::ClearTrace(Carrier::kPci, 0);
            ClickPage(IDC_CONFIGURE_ADC);
            run.configureLog = Log();
            SetText(IDC_BYTES, QString::number((2u << 20) + 12));
            SetText(IDC_RYN412_BYTES_TO_AVOID, "8");
            ClickPage(IDC_ACQUIRE_DATA);
            run.acquireLog = Log();
            QVERIFY2(run.acquireLog.endsWith("\r\nAcquisition done."), qPrintable(run.acquireLog));
            run.fileA = FileBytes(folder + "/dataA.txt");
            run.fileB = FileBytes(folder + "/dataB.txt");
            run.trace = TraceLines();
            if (board == Board::kThroughServer) {
                ExpectItWentThroughTheServer();
            }
            Stop();
        }
        const Seen& local = seen[0];
        const Seen& remote = seen[1];
        QCOMPARE(remote.startLog, local.startLog);
        QCOMPARE(remote.startErrors, local.startErrors);
        QCOMPARE(remote.tabs, local.tabs);
        QCOMPARE(remote.configureLog, local.configureLog);
        QVERIFY(local.configureLog.endsWith("\r\nADCs configured"));
        QCOMPARE(remote.acquireLog, local.acquireLog);
        // 524291 values of each channel, one a line (the bytes avoided come before the bytes
        // acquired): compared whole, reported by size.
        QCOMPARE(local.fileA.count("\r\n") + 1, ((2 << 20) + 12) / 4);
        QCOMPARE(remote.fileA.size(), local.fileA.size());
        QVERIFY2(remote.fileA == local.fileA, "dataA.txt differs");
        QVERIFY2(remote.fileB == local.fileB, "dataB.txt differs");
        QVERIFY(local.fileA != local.fileB);
        QCOMPARE(remote.trace, local.trace);
    }

    // Stop during a read that the link makes slow: the window says what it says on a local board,
    // stores nothing, and the next acquisition through the same objects goes through.
    void stopEndsALongReadAsOnALocalBoard() {
        QStringList stopped[2];
        QStringList next[2];
        QByteArray nextFile[2];
        for (const Board board : {Board::kLocal, Board::kThroughServer}) {
            const int k = static_cast<int>(board);
            const QString folder = EnterFolder(BoardName(board));
            FreshWorld();
            Start(board);
            if (QTest::currentTestFailed()) {
                return;
            }
            ClickPage(IDC_DEFAULT_VALUES);
            SetText(IDC_BYTES, "4194304");
            rynsim::LinkFault slow;
            slow.latencyUsPerByte = 50;
            rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, slow);
            QTest::mouseClick(PageControl(IDC_ACQUIRE_DATA), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->StopButton()->isHidden(), 20000);
            QVERIFY2(m_window->ProgressText()->text().contains("of 4.0 MiB"),
                     qPrintable(m_window->ProgressText()->text()));
            QTest::mouseClick(m_window->StopButton(), Qt::LeftButton);
            QVERIFY2(WaitForActions(20000), "Stop did not end the read");
            // How far the read came depends on when Stop came.
            stopped[k] = Log().split("\r\n").replaceInStrings(
                QRegularExpression("^\\d+ of 4194304 bytes were read$"),
                "N of 4194304 bytes were read");
            QVERIFY(!QFile::exists(folder + "/dataA.txt") && !QFile::exists(folder + "/dataB.txt"));
            QVERIFY(m_window->StopButton()->isHidden());
            QVERIFY(PageControl(IDC_ACQUIRE_DATA)->isEnabled());

            rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {});
            SetText(IDC_BYTES, "1024");
            ClickPage(IDC_ACQUIRE_DATA);
            next[k] = Log().split("\r\n");
            nextFile[k] = FileBytes(folder + "/dataA.txt");
            if (board == Board::kThroughServer) {
                ExpectItWentThroughTheServer();
            }
            Stop();
        }
        QVERIFY2(stopped[0].contains("ERROR: Cannot read data:"), qPrintable(stopped[0].join("|")));
        QCOMPARE(stopped[0].last(), QString("ERROR: Failed to acquire data"));
        QCOMPARE(stopped[1], stopped[0]);
        QCOMPARE(next[0].last(), QString("Acquisition done."));
        QCOMPARE(next[1], next[0]);
        QCOMPARE(nextFile[0].count("\r\n") + 1, 256);
        QVERIFY(nextFile[1] == nextFile[0]);
    }

    // A server killed (its socket closes) or stopped (only the keep-alive finds it) while the
    // window is idle: Reset and an acquisition end, in bounded time, with the lines that a local
    // board that has gone gives, and the window stays usable and closes.
    void aServerThatGoesWhileIdleFailsTheNextActionAsABoardThatHasGone_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed: its socket closes") << int{SIGKILL};
        QTest::newRow("stopped: only the keep-alive finds it") << int{SIGSTOP};
    }
    void aServerThatGoesWhileIdleFailsTheNextActionAsABoardThatHasGone() {
        QFETCH(int, signal);
        FreshWorld();
        Start(Board::kLocal);
        if (QTest::currentTestFailed()) {
            return;
        }
        rynsim::SetBoardGone(Carrier::kPci, 0, true);
        ClickReset();
        const QString goneReset = Log();
        ClickPage(IDC_ACQUIRE_DATA);
        const QString goneAcquire = Log();
        Stop();
        QVERIFY2(goneReset.endsWith("\r\nERROR: Invalid Korvel device number"),
                 qPrintable(goneReset));
        QVERIFY2(goneAcquire.endsWith("\r\nERROR: Failed to acquire data"),
                 qPrintable(goneAcquire));

        ryntest::InProcessServer scratch;  // its token, in the environment, for the child
        ryntest::ChildServer server(scratch);
        QTRY_VERIFY2_WITH_TIMEOUT(server.Listening(), "the server did not start", 10000);
        qputenv("RYN_REMOTE", server.Address().c_str());
        const QString folder = EnterFolder("server");
        StartWindow();  // the environment names the child server
        if (QTest::currentTestFailed()) {
            return;
        }
        ClickReset();
        QVERIFY2(Log().endsWith("\r\nDone"), qPrintable(Log()));

        QVERIFY2(server.Signal(signal), "the server did not take the signal");
        // Five seconds of keep-alive, and more for a busy machine.
        ClickReset(20000);
        QCOMPARE(Log(), goneReset);
        ClickPage(IDC_ACQUIRE_DATA, 20000);
        QCOMPARE(Log(), goneAcquire);
        QVERIFY(!QFile::exists(folder + "/dataA.txt"));
        // Usable: every action is offered again, and the window closes.
        QVERIFY(PageControl(IDC_ACQUIRE_DATA)->isEnabled());
        QVERIFY(FindControl<QAbstractButton>(m_window.get(), IDC_RESET)->isEnabled());
        m_window->show();
        QTest::mouseClick(FindControl<QAbstractButton>(m_window.get(), IDCANCEL), Qt::LeftButton);
        QVERIFY(m_window->isHidden());
        Stop();
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ZentrimRemoteTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ZentrimRemoteTest.moc"
