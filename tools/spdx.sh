#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence line (SPDX-License-Identifier) at the top of every source file that lacks it,
# or, with --check, lists the files without the right line and fails. The licence follows the
# folder: the module library, its headers, the platform layer it is built from, the simulated
# drivers and the build files are LGPL-2.1-or-later; the programs, tests, benchmarks, tools and
# documentation GPL-3.0-or-later. Running it again changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[ "${1:-}" = "--check" ] && check=true

licence_of() {
    case $1 in
        Include/* | platform/* | library/* | drivers/* | cmake/* | CMakeLists.txt)
            echo LGPL-2.1-or-later ;;
        *) echo GPL-3.0-or-later ;;
    esac
}

# The comment that carries the line in this kind of file; nothing for files that take none.
comment_of() {
    case $1 in
        *.cpp | *.h | *.h.in | *.proto) echo '// %s' ;;
        *.sh | *.py | *.pyi | *.cmake | *.cmake.in | *.pc.in | CMakeLists.txt | */CMakeLists.txt | \
            *.conf | *.supp | *.desktop | *.service.in | .ci/run | docs/completion/ryn) echo '# %s' ;;
        *.lua) echo '-- %s' ;;
        *.css) echo '/* %s */' ;;
        *.svg | *.xml.in) echo '<!-- %s -->' ;;
        *) echo '' ;;
    esac
}

missing=()
while IFS= read -r file; do
    format=$(comment_of "$file")
    [ -n "$format" ] || continue
    # shellcheck disable=SC2059
    line=$(printf -- "$format" "SPDX-License-Identifier: $(licence_of "$file")")
    top=$(head -n 3 "$file")
    if grep -qxF -- "$line" <<<"$top"; then
        continue
    fi
    if grep -q "SPDX-License-Identifier:" <<<"$top"; then
        echo "$file: another licence line than '$line'" >&2
        missing+=("$file")
        continue
    fi
    if $check; then
        missing+=("$file")
        continue
    fi
    # After a first line that must stay first: #!, <?xml.
    first=$(head -n 1 "$file")
    if [[ $first == '#!'* || $first == '<?xml'* ]]; then
        { echo "$first"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
    else
        { echo "$line"; cat "$file"; } >"$file.spdx"
    fi
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
done < <(git ls-files)

if [ ${#missing[@]} -gt 0 ]; then
    printf '%s\n' "${missing[@]}" | sed 's/^/no right licence line: /' >&2
    exit 1
fi
