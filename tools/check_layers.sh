#!/usr/bin/env bash
# Fails when an include points up a layer: base < store < import, export, check, player, web,
# update < cli, app; exchange stands on export. A core folder (not ui/) includes no widget header
# and nothing from a ui/ folder; only app includes app; cli includes core folders only; the fuzz
# targets (fuzz/, beside src/) stand on core folders only.
set -uo pipefail
src=${1:-$(dirname "$0")/../src}
cd "$src" || exit 2

declare -A allowed=(
  [base]="base"
  [store]="base store"
  [import]="base store import"
  [export]="base store export"
  [check]="base store check"
  [player]="base store player"
  [web]="base store web"
  [exchange]="base store export exchange"
  [update]="base update"
  [cli]="base store import export exchange check player web update cli"
  [app]="*"
  [fuzz]="base store import export exchange web cli"
)
widgets='<(QtWidgets/|Q(Widget|Dialog|MainWindow|Label|LineEdit|PlainTextEdit|TextEdit|PushButton|AbstractButton|CheckBox|RadioButton|GroupBox|ComboBox|MessageBox|InputDialog|FileDialog|ColorDialog|Menu|MenuBar|Action|TableView|AbstractItemView|HeaderView|ProgressBar|Application|BoxLayout|HBoxLayout|VBoxLayout|GridLayout|FormLayout|StyledItemDelegate|ToolTip|Frame|ScrollArea|SpinBox|Splitter|StackedWidget|TabWidget|WebEngine[A-Za-z]*)>)'

fail=0
while IFS= read -r file; do
  top=${file%%/*}
  path=$file
  [[ $top == fuzz ]] && path=../$file
  [[ -n "${allowed[$top]:-}" ]] || { echo "$file: folder '$top' has no layer"; fail=1; continue; }
  is_ui=0
  [[ $file == */ui/* || $top == app ]] && is_ui=1
  while IFS= read -r line; do
    [[ $line =~ \#include[[:space:]]*\"([^\"]+)\" ]] || continue
    inc=${BASH_REMATCH[1]}
    dir=${inc%%/*}
    [[ $dir == "$inc" ]] && continue
    if [[ $is_ui == 0 && $inc == */ui/* ]]; then
      echo "$file: core file includes widget-side $inc"; fail=1
    fi
    if [[ ${allowed[$top]} != "*" && " ${allowed[$top]} " != *" $dir "* ]]; then
      echo "$file: $top may not include $inc"; fail=1
    fi
  done < <(grep -E '^[[:space:]]*#include[[:space:]]*"' "$path")
  if [[ $is_ui == 0 ]] && grep -nE "^[[:space:]]*#include[[:space:]]*$widgets" "$path" >/dev/null; then
    echo "$file: core file includes a widget header:"; grep -nE "^[[:space:]]*#include[[:space:]]*$widgets" "$path"; fail=1
  fi
done < <({
  find . -name '*.h' -o -name '*.cpp'
  [[ -d ../fuzz ]] && find ../fuzz -name '*.h' -o -name '*.cpp'
} | sed 's|^\.\{1,2\}/||' | sort)

[[ $fail == 0 ]] && echo "layers: every include points down"
exit $fail
