#!/usr/bin/env bash
# Includes point down: base < platform < net < sdk < containers-plugin. A file under src/<layer>/
# may include its own layer's headers and those of the layers below, never one above, so that each
# layer builds, is tested and is read without the code that uses it. main.cpp, above them all, may
# include anything. Our headers are included by their path from src/ ("net/key_pair.h"); a quoted
# include that names no layer is reported too, as it escapes the check.
# Lists every offending line and fails if there is one.
set -euo pipefail
src="${ZT_SOURCE_DIR:?}/src"
layers=(base platform net sdk containers-plugin)

declare -A rank_of
for i in "${!layers[@]}"; do rank_of[${layers[$i]}]=$i; done

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
offences=0
for rank in "${!layers[@]}"; do
  layer=${layers[$rank]}
  if [[ ! -d $src/$layer ]]; then
    echo "src/$layer: the layer is missing (renamed? then rename it here too)"
    offences=$((offences + 1))
    continue
  fi
  while IFS= read -r match; do
    file=${match%%:*}
    rest=${match#*:}
    number=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ $include_re ]] || continue
    quote=${BASH_REMATCH[1]}
    target=${BASH_REMATCH[2]}
    target_rank=-1
    if [[ $target == */* && -n ${rank_of[${target%%/*}]:-} ]]; then target_rank=${rank_of[${target%%/*}]}; fi
    close='"'
    [[ $quote == '<' ]] && close='>'
    where="src/${file#"$src"/}:$number: #include $quote$target$close"
    if ((target_rank > rank)); then
      echo "$where: $layer includes ${layers[$target_rank]}, a layer above it"
      offences=$((offences + 1))
    elif ((target_rank < 0)) && [[ $quote == '"' ]]; then
      echo "$where: names no layer (include our headers by their path from src/)"
      offences=$((offences + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.hpp' --include='*.cpp' \
             --include='*.cc' --include='*.inc' "$src/$layer" || true)
done

if ((offences > 0)); then
  echo "$offences include(s) point up a layer or name none"
  exit 1
fi
echo "every include of ${layers[*]} points down"
