// SPDX-License-Identifier: GPL-3.0-or-later
// Control ids that the page templates share, by role. Each page's own ids are declared with its
// fields (Ryn412Fields.h, ...).
#pragma once

// Shared by every page.
inline constexpr int IDC_CONFIGURE_FPGA = 1001;
inline constexpr int IDC_BITSTREAM = 1005;
inline constexpr int IDC_BROWSE_BITSTREAM = 1007;
inline constexpr int IDC_QUICK_CONFIGURATION = 1008;
inline constexpr int IDC_DEFAULT_VALUES = 1043;
// Pages with an acquisition.
inline constexpr int IDC_SAVE_FILE = 1009;
inline constexpr int IDC_ACQUIRE_DATA = 1011;
inline constexpr int IDC_BROWSE_SAVE_FILE = 1012;
inline constexpr int IDC_BYTES = 1037;
inline constexpr int IDC_HOST_LINK = 1042;
// Pages whose converters are configured from the page (Configure ADC).
inline constexpr int IDC_CONFIGURE_ADC = 1010;
inline constexpr int IDC_TEST = 1035;
inline constexpr int IDC_VCXO = 1044;
inline constexpr int IDC_CHANNEL_SELECTION = 1045;
inline constexpr int IDC_TRIGGER_INVERTING = 1046;
inline constexpr int IDC_EXTERNAL_TRIGGER = 1047;
inline constexpr int IDC_EXTERNAL_CLOCK = 1048;
inline constexpr int IDC_DATA_FORMAT = 1057;
// Pages with a sampling clock or a generated signal.
inline constexpr int IDC_SAMPLING_FREQUENCY = 1033;
inline constexpr int IDC_ON_BOARD_CLOCK = 1034;
inline constexpr int IDC_SIGNAL_FREQUENCY = 1035;
inline constexpr int IDC_SIGNAL_SELECTION = 1062;
