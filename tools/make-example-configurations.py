#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the demonstration configurations of the pages' default bitstreams under examples/.

Each file is in the raw form that the library sends to the module unchanged: the start word
0xBCBCBCBC, configuration bytes with the bit order of each byte reversed, and the end word
0xBCBCBC00 (bytes 00 BC BC BC). The simulated module takes a stream that begins with the start
word as a working configuration. The content is a readable text, so the files stay small and the
same on every run.
"""
import pathlib
import sys

START_WORD = bytes([0xBC, 0xBC, 0xBC, 0xBC])
END_WORD = bytes([0x00, 0xBC, 0xBC, 0xBC])
FILE_BYTES = 256

CONFIGURATIONS = {
    "Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app": "Ryn412",
    "Ryn427/Firmware/RYN427VP7_CPin_CP.app": "Ryn427",
    "Ryn448/Firmware/RYN448_RYN224VP30_CP.app": "Ryn448",
    "Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app": "Ryn455",
    "Ryn479/Firmware/RYN479_RYN239SX35_CP_chI.app": "Ryn479",
}


def reversed_bits(value):
    return int(f"{value:08b}"[::-1], 2)


def raw_configuration(model):
    sentence = f"{model} demonstration configuration for the simulated carrier. ".encode()
    length = FILE_BYTES - len(START_WORD) - len(END_WORD)
    text = (sentence * (length // len(sentence) + 1))[:length]
    data = bytes(reversed_bits(b) for b in text)
    # The module ends a stream at the first end word: the data must not hold one.
    assert END_WORD not in START_WORD + data
    return START_WORD + data + END_WORD


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent
    for relative, model in CONFIGURATIONS.items():
        path = root / "examples" / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(raw_configuration(model))
        print(path)


if __name__ == "__main__":
    main()
