#!/usr/bin/env python3
"""scripts/check-includes on a copy of scripts/ with planted sources: each include against the module order is named
and fails the check; the includes the order allows (the editor and the processor include each other) pass.

    check_includes.py <repository folder>
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

ALLOWED = {
    "Source/graphics/resources/Allowed.cpp": "PluginProcessor/PluginProcessor.h",
    "Source/PluginEditor/Allowed.cpp": "PluginProperties/PluginProperties.h",
    "Source/PluginProcessor/Allowed.cpp": "PluginEditor/PluginEditor.h",
    "Source/StandalonePluginWrapper/Allowed.cpp": "graphics/look_and_feel/LookAndFeel.h",
    "Source/FactoryBanks/Allowed.cpp": "FactoryBanks/FactoryBanks.h",
    "externals/vantor/modules/vantor_gui_basics/knobs/Allowed.cpp": "vantor_audio/juce_ext/JuceStrings.h",
}

FORBIDDEN = {
    "Source/core/Planted.cpp": "PluginProcessor/PluginProcessor.h",
    "Source/FactoryBanks/Planted.cpp": "PluginProperties/PluginProperties.h",
    "Source/Parameters/Planted.cpp": "graphics/resources/BinaryResources.h",
    "externals/vantor/modules/vantor_gui_basics/widgets/Planted.cpp": "PluginEditor/PluginEditor.h",
}


def plant(root, sources):
    for path, include in sources.items():
        target = root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(f'#include "{include}"\n')


def run(root):
    return subprocess.run([sys.executable, str(root / "scripts" / "check-includes"), str(root)],
                          capture_output=True, text=True)


def main():
    repository = pathlib.Path(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        root = pathlib.Path(work)
        shutil.copytree(repository / "scripts", root / "scripts")
        plant(root, ALLOWED)
        clean = run(root)
        if clean.returncode != 0:
            failures.append(f"the allowed includes failed the check:\n{clean.stdout}{clean.stderr}")

        plant(root, FORBIDDEN)
        planted = run(root)
        if planted.returncode != 1:
            failures.append(f"planted includes: exit status {planted.returncode}, expected 1")
        for path, include in FORBIDDEN.items():
            if not any(line.startswith(f"{path}:1:") and include in line for line in planted.stdout.splitlines()):
                failures.append(f"not named: {path} including {include}")
        for path in ALLOWED:
            if path in planted.stdout:
                failures.append(f"named although allowed: {path}")
        if failures:
            print(planted.stdout)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
