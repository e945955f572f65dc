#!/usr/bin/env bash
# The folders depend one way only: data <- ui <- forms <- app, and the draw model (draw/) sits on
# data with no widget. Fails naming every include that goes the other way.
#   layers.sh SOURCE_DIR QTWIDGETS_INCLUDE_DIR
set -euo pipefail
src=$1 widgets=$2
declare -A allowed=(
  [data]="data"
  [ui]="data ui"
  [draw]="data draw"
  [forms]="data ui draw forms"
)
# The one thing the model takes from ui/: letting timer events through during long work.
draw_extra="EventPump.h"
bad=0
for folder in "${!allowed[@]}"; do
  for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r header; do
      case $header in ui_*.h | BuildSettings.h) continue ;; esac
      [ "$folder" = draw ] && [ "$header" = "$draw_extra" ] && continue
      home=""
      for f in data ui draw forms app; do
        [ -e "$src/$f/$header" ] && home=$f
      done
      [ -z "$home" ] && continue
      if [[ " ${allowed[$folder]} " != *" $home "* ]]; then
        echo "${file#$src/}: includes $home/$header"
        bad=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    if [ "$folder" = draw ] || [ "$folder" = data ]; then
      while IFS= read -r header; do
        if [ -e "$widgets/$header" ]; then
          echo "${file#$src/}: includes the widget header <$header>"
          bad=1
        fi
      done < <(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$file")
    fi
  done
done
[ $bad = 0 ] && echo "layers: every include goes one way"
exit $bad
