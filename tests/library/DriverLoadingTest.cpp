// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the carrier driver libraries: every loader failure with its code, text and message
// boxes, in a directory of its own per scenario.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RynErrorCodes.h"
#include "RynSim.h"
#include "ScenarioDir.h"
#include "StderrCapture.h"
#include "Thrown.h"

namespace {

using ryntest::ScenarioDir;

// What a failed open leaves behind: the record it raised and all it wrote to standard error, split
// into two strings.
struct OpenFailure {
    RYNExc error{};
    std::string messageBoxes;  // the lines of the message boxes
    std::string reasons;       // the other lines: the system's reasons for a failed load
};

// Opens board 0 through the scenario's library, expecting it to fail.
OpenFailure OpenExpectingFailure(ScenarioDir& dir) {
    OpenFailure result;
    // The capture starts after Load, so only what the open and close write to standard error is
    // split below, not output from loading the scenario.
    ryntest::ModuleLibrary& library = dir.Load();
    ryntest::StderrCapture capture;
    // Close runs on whatever Open returns, so an open that wrongly succeeds still releases its
    // object before the next scenario starts.
    const ryntest::Thrown thrown = ryntest::WhatThrew([&] { library.Close(library.Open(0)); });
    EXPECT_TRUE(thrown.raised) << "the open succeeded";
    EXPECT_TRUE(thrown.plain);
    result.error = thrown.record;
    // Each line keeps its newline and goes by its prefix, so "Error: 2" lands in messageBoxes and
    // a loader line such as "RynDrv.dll: libRynDrv.so: ..." in reasons; with nothing written both
    // stay empty.
    std::istringstream lines(capture.Text());
    for (std::string line; std::getline(lines, line);) {
        (line.starts_with("Error: ") ? result.messageBoxes : result.reasons) += line + "\n";
    }
    return result;
}

// RynDrv exports in the order they are reported missing: FirstMissingExportInCheckOrderIsReported
// relies on RynOpen leading and on RynSetHWStatusCallback coming before RynGetBoardIndex. Each
// name also picks a fake library built without that export.
const char* const kRynDrvChecks[] = {
    "RynOpen",
    "RynClose",
    "RynOpenBoard",
    "RynCloseBoard",
    "RynGetBoardInfo",
    "RynGetBoardCount",
    "RynGetError",
    "RynSetRefreshCallback",
    "RynSetHWStatusCallback",
    "RynGetBoardIndex",
    "RynGetDLLVer",
    "RynGetDLLBuildNo",
    "RynGetPluginVersion",
    "RynGetFactory",
};

const char* const kRynDrvUsbChecks[] = {
    "RynUsbOpen",
    "RynUsbClose",
    "RynUsbOpenBoard",
    "RynUsbCloseBoard",
    "RynUsbGetBoardCount",
    "RynUsbGetBoardIndex",
    "RynUsbGetBoardInfo",
    "RynUsbGetError",
    "RynUsbSetRefreshCallback",
    "RynUsbSetHWStatusCallback",
    "RynUsbGetDLLVer",
};

class DriverLoading : public testing::Test {
protected:
    void SetUp() override { rynsim::ResetWorld(); }
};

}  // namespace

// Only RynDrvUsb is present, so the RynDrv load fails first; that failure shows no message box,
// and the only reason line is the system loader's text naming libRynDrv.so.
TEST_F(DriverLoading, MissingRynDrvFailsTheOpenWithoutAMessageBox) {
    ScenarioDir dir;
    dir.AddBuilt("libRynDrvUsb.so");
    const OpenFailure failure = OpenExpectingFailure(dir);
    EXPECT_EQ(failure.error.nCode, ryn::kErrDrvLoad);
    EXPECT_STREQ(failure.error.szText, "Could not find RynDrv.dll");
    EXPECT_STREQ(failure.error.szFile, "../Include/RynDrvLoad.cpp");
    EXPECT_EQ(failure.error.nAddition, 0u);
    EXPECT_EQ(failure.messageBoxes, "");
    EXPECT_EQ(failure.reasons,
              "RynDrv.dll: libRynDrv.so: cannot open shared object file: No such file or "
              "directory\n");
    // A zero count shows that the loader stops at the first failure and never starts RynDrvUsb.
    EXPECT_EQ(rynsim::DriverOpens(rynsim::Carrier::kUsb), 0u) << "RynDrvUsb tried after a failure";
}

TEST_F(DriverLoading, EachMissingRynDrvExportIsNamed) {
    for (const char* name : kRynDrvChecks) {
        ScenarioDir dir;
        // The second argument is the name the fake takes in the scenario directory, so it is found
        // as libRynDrv.so; a new ScenarioDir per name gives each scenario a directory of its own.
        dir.AddBuilt(std::string("fakes/libFakeRynDrv_without_") + name + ".so", "libRynDrv.so");
        dir.AddBuilt("libRynDrvUsb.so");
        const OpenFailure failure = OpenExpectingFailure(dir);
        EXPECT_EQ(failure.error.nCode, ryn::kErrDrvLoad) << name;
        EXPECT_EQ(std::string(failure.error.szText),
                  std::string("Could not locate ") + name + "() function.");
        EXPECT_EQ(failure.messageBoxes, "") << name;
    }
}

TEST_F(DriverLoading, FirstMissingExportInCheckOrderIsReported) {
    const struct {
        const char* variant;
        const char* text;
    } cases[] = {
        {"libFakeRynDrv_without_all.so", "Could not locate RynOpen() function."},
        {"libFakeRynDrv_without_index_and_status.so",
         "Could not locate RynSetHWStatusCallback() function."},
    };
    // With several exports missing only the first in check order is named: a fake lacking the
    // index and status exports reports RynSetHWStatusCallback, not RynGetBoardIndex.
    for (const auto& c : cases) {
        ScenarioDir dir;
        dir.AddBuilt(std::string("fakes/") + c.variant, "libRynDrv.so");
        dir.AddBuilt("libRynDrvUsb.so");
        EXPECT_STREQ(OpenExpectingFailure(dir).error.szText, c.text) << c.variant;
    }
    // Here RynDrv loads and the RynDrvUsb fake lacks every export, so RynUsbOpen, first in
    // kRynDrvUsbChecks, is named.
    ScenarioDir dir;
    dir.AddBuilt("libRynDrv.so");
    dir.AddBuilt("fakes/libFakeRynDrvUsb_without_all.so", "libRynDrvUsb.so");
    EXPECT_STREQ(OpenExpectingFailure(dir).error.szText, "Could not locate RynUsbOpen() function.");
}

TEST_F(DriverLoading, MissingRynDrvUsbShowsTheSystemCodeThenTheText) {
    ScenarioDir dir;
    dir.AddBuilt("libRynDrv.so");
    const OpenFailure failure = OpenExpectingFailure(dir);
    EXPECT_EQ(failure.error.nCode, ryn::kErrDrvUsbLoad);
    EXPECT_STREQ(failure.error.szText, "Could not find RynDrvUsb.dll");
    EXPECT_STREQ(failure.error.szFile, "../Include/RynDrvUsbLoad.cpp");
    // A missing RynDrvUsb library gives two boxes: first the system's number 2, then the record's
    // text.
    EXPECT_EQ(failure.messageBoxes, "Error: 2\nError: Could not find RynDrvUsb.dll\n");
}

TEST_F(DriverLoading, DriverMissingADependencySaysWhichOnStandardError) {
    ScenarioDir dir;
    dir.AddBuilt("libRynDrv.so");
    dir.AddBuilt("fakes/libFakeRynDrvUsb_needs_absent_dependency.so", "libRynDrvUsb.so");
    // The same library with one of its dependencies missing changes only the number in the first
    // box, 8 instead of 2.
    const OpenFailure failure = OpenExpectingFailure(dir);
    EXPECT_EQ(failure.error.nCode, ryn::kErrDrvUsbLoad);
    // The boxes stay as they are; the reason names the library that is not there.
    EXPECT_EQ(failure.messageBoxes, "Error: 8\nError: Could not find RynDrvUsb.dll\n");
    EXPECT_NE(failure.reasons.find("RynDrvUsb.dll: libRynAbsentDependency.so: cannot open"),
              std::string::npos)
        << failure.reasons;
}

TEST_F(DriverLoading, EachMissingRynDrvUsbExportIsNamedInOneMessageBox) {
    for (const char* name : kRynDrvUsbChecks) {
        ScenarioDir dir;
        dir.AddBuilt("libRynDrv.so");
        dir.AddBuilt(std::string("fakes/libFakeRynDrvUsb_without_") + name + ".so",
                     "libRynDrvUsb.so");
        const OpenFailure failure = OpenExpectingFailure(dir);
        const std::string text = std::string("Could not locate ") + name + "() function.";
        EXPECT_EQ(failure.error.nCode, ryn::kErrDrvUsbLoad) << name;
        EXPECT_EQ(failure.error.szText, text);
        // A missing RynDrvUsb export gives a single box holding the text, without the number box
        // that a missing library shows.
        EXPECT_EQ(failure.messageBoxes, "Error: " + text + "\n");
    }
}

TEST_F(DriverLoading, FailedUsbLoadKeepsRynDrvStartedForTheNextOpen) {
    ScenarioDir dir;
    dir.AddBuilt("libRynDrv.so");
    OpenExpectingFailure(dir);
    OpenExpectingFailure(dir);
    // RynDrv was started once and kept; only RynDrvUsb is tried again.
    EXPECT_EQ(rynsim::DriverOpens(rynsim::Carrier::kPci), 1u);
    dir.AddBuilt("libRynDrvUsb.so");
    ryntest::ModuleLibrary& library = dir.Load();
    IFRynFPGA* object = library.Open(0);
    ASSERT_NE(object, nullptr);
    library.Close(object);
    // Still one RynDrv start: the successful open reused the driver kept from the failed opens,
    // and the close stopped it once.
    EXPECT_EQ(rynsim::DriverOpens(rynsim::Carrier::kPci), 1u);
    EXPECT_EQ(rynsim::DriverCloses(rynsim::Carrier::kPci), 1u);
}
