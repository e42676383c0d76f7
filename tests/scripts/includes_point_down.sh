#!/usr/bin/env bash
# Includes point down the libraries. Every folder of src/ is part of a library declared with
# zt_module in CMakeLists.txt (the library of the longest folder that holds it), and each library
# names the ones it builds on there (and in target_link_libraries). A file may include the headers
# of its own library and of the libraries its library builds on, directly or through others; an
# include of any other library is reported, as running up when that library builds on the file's
# own, and so is a loop among the libraries' dependency lists. So a library builds, is tested and
# is read without the code that uses it, and the graph CMake links is the graph the code has.
# main.cpp, above them all, may include anything. Our headers are included by their path from
# src/ ("net/key_pair.h"); a quoted include that names no file there is reported too, as it escapes
# the check.
# Lists every offending line and fails if there is one.
set -euo pipefail
root="${ZT_SOURCE_DIR:?}"
src="$root/src"

# The declarations, comments removed and lines joined, one call a line.
calls=$(sed -e 's/^[[:space:]]*#.*//' -e 's/[[:space:]]#[[:space:]].*//' "$root/CMakeLists.txt" | tr '\n' ' ' |
  grep -oE '(zt_module|target_link_libraries)\([^)]*\)' || true)

declare -A dir_of deps_of
modules=()
while read -r kind args; do
  read -ra words <<<"$args"
  if [[ $kind == zt_module ]]; then
    name=${words[0]}
    modules+=("$name")
    dir_of[$name]=${words[1]%/}
    deps_of[$name]="${deps_of[$name]:-} ${words[*]:2}"
  elif [[ -n ${dir_of[${words[0]}]:-} ]]; then
    deps_of[${words[0]}]="${deps_of[${words[0]}]} ${words[*]:1}"
  fi
done < <(sed -E 's/^(zt_module|target_link_libraries)\((.*)\)$/\1 \2/' <<<"$calls")
if ((${#modules[@]} == 0)); then
  echo "CMakeLists.txt: no zt_module declaration found (renamed? then rename it here too)"
  exit 1
fi

# Only the edges between our own libraries count.
declare -A edges
for m in "${modules[@]}"; do
  list=""
  for d in ${deps_of[$m]}; do [[ -n ${dir_of[$d]:-} ]] && list+=" $d"; done
  edges[$m]=$list
done

offences=0

# A loop among the dependency lists: depth first, a library met again while still open.
declare -A state
trail=()
loop_from() {
  local m=$1 d i
  state[$m]=open
  trail+=("$m")
  for d in ${edges[$m]}; do
    if [[ ${state[$d]:-} == open ]]; then
      for i in "${!trail[@]}"; do [[ ${trail[$i]} == "$d" ]] && break; done
      loop=$(printf '%s -> ' "${trail[@]:$i}")
      echo "CMakeLists.txt: a loop of libraries: $loop$d"
      offences=$((offences + 1))
    elif [[ -z ${state[$d]:-} ]]; then
      loop_from "$d"
    fi
  done
  unset 'trail[-1]'
  state[$m]=done
}
for m in "${modules[@]}"; do [[ -z ${state[$m]:-} ]] && loop_from "$m"; done

# What each library builds on, directly or through others.
declare -A below
reach_from() {
  local start=$1 m d
  local -a todo=("$start")
  local seen=" "
  while ((${#todo[@]} > 0)); do
    m=${todo[-1]}
    unset 'todo[-1]'
    for d in ${edges[$m]}; do
      [[ $seen == *" $d "* ]] && continue
      seen+="$d "
      todo+=("$d")
    done
  done
  below[$start]=$seen
}
for m in "${modules[@]}"; do reach_from "$m"; done

# The library a path under src/ belongs to: the one of the longest folder that holds it.
owner_of() {
  local path=$1 best="" best_len=0 m dir
  for m in "${modules[@]}"; do
    dir=${dir_of[$m]#src/}
    if [[ $path == "$dir"/* ]] && ((${#dir} > best_len)); then
      best=$m
      best_len=${#dir}
    fi
  done
  echo "$best"
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
declare -A owner_cache
while IFS= read -r match; do
  file=${match%%:*}
  rest=${match#*:}
  number=${rest%%:*}
  text=${rest#*:}
  [[ $text =~ $include_re ]] || continue
  quote=${BASH_REMATCH[1]}
  target=${BASH_REMATCH[2]}
  path=${file#"$src"/}
  [[ $path == main.cpp ]] && continue
  close='"'
  [[ $quote == '<' ]] && close='>'
  where="src/$path:$number: #include $quote$target$close"
  if [[ ! -f $src/$target ]]; then
    if [[ $quote == '"' ]]; then
      echo "$where: names no file under src/ (include our headers by their path from src/)"
      offences=$((offences + 1))
    fi
    continue
  fi
  [[ -n ${owner_cache[$path]:-} ]] || owner_cache[$path]=$(owner_of "$path")
  [[ -n ${owner_cache[$target]:-} ]] || owner_cache[$target]=$(owner_of "$target")
  from=${owner_cache[$path]}
  to=${owner_cache[$target]}
  if [[ -z $from ]]; then
    echo "src/$path: in no library's folder (declare one with zt_module in CMakeLists.txt)"
    offences=$((offences + 1))
  elif [[ $from != "$to" && ${below[$from]} != *" $to "* ]]; then
    if [[ ${below[$to]} == *" $from "* ]]; then
      echo "$where: $from includes $to, a library above it"
    else
      echo "$where: $from includes $to, which its dependency list in CMakeLists.txt does not name"
    fi
    offences=$((offences + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.hpp' --include='*.cpp' \
           --include='*.cc' --include='*.inc' "$src" || true)

if ((offences > 0)); then
  echo "$offences include(s) or dependencies point up, sideways or in a loop, or name no file"
  exit 1
fi
echo "every include of the ${#modules[@]} libraries points down their dependency lists, which hold no loop"
