# SPDX-License-Identifier: GPL-3.0-or-later
# The README's Python examples run as they stand, without a display.
import os
import re

import matplotlib

matplotlib.use("Agg")


def readme_examples():
    readme = open(os.path.join(os.environ["RYN_SOURCE_DIR"], "README.md")).read()
    section = readme.split("\n## Python\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.S)


def test_the_readme_examples_run(tmp_path, monkeypatch, capsys):
    examples = readme_examples()
    assert len(examples) == 2 and len(examples[0].strip().splitlines()) == 5
    monkeypatch.chdir(tmp_path)
    for example in examples:
        exec(compile(example, "README.md", "exec"), {})
    snr = float(capsys.readouterr().out.strip())
    assert snr > 60
    assert (tmp_path / "capture.png").read_bytes().startswith(b"\x89PNG")
