#!/bin/sh
# The door for a BBS that writes none of the drop files the door reads: the
# kit's own PCEDOOR.DAn and EXPRESS.CFn of node n are written with pcefile
# in $PCEXPRESS (./pce when unset), the door runs in the current directory
# (whose GLYPHRAC.DAT every node shares) on the line VPC_COM1 names, and
# its error level is this script's exit status. The minutes left that the
# door wrote back are told on standard error.
#
#   pce-wrapper.sh NODE MINUTES NAME
#
# pcefile and glyphrack are taken from PATH.
set -eu
if [ $# -ne 3 ]; then
  echo "usage: pce-wrapper.sh NODE MINUTES NAME" >&2
  exit 2
fi
node=$1 minutes=$2
# pcefile reads backslashes in a string as escapes: a name keeps its own.
name=$(printf '%s' "$3" | sed 's/\\/\\\\/g')
PCEXPRESS=${PCEXPRESS:-$PWD/pce}
export PCEXPRESS
mkdir -p "$PCEXPRESS"
drop=$PCEXPRESS/PCEDOOR.DA$node
pcefile drop "$drop" set user="$name" node="$node" timeleft="$minutes" \
  ansi=1 local=0 port=1 baud=38400 lockrate=38400 security=10 screenlength=24
pcefile config "$PCEXPRESS/EXPRESS.CF$node" set board="${BBS_NAME:-My BBS}" sysop=Sysop \
  colour1='\e[0;37m' colour2='\e[0;1;34m' colour3='\e[0;1;37m' colour4='\e[0;34m' \
  chatsysop='\e[0;1;33m' chatuser='\e[0;1;36m'
level=0
glyphrack -N"$node" || level=$?
echo "glyphrack node $node: error level $level, $(pcefile drop "$drop" show timeleft)" >&2
exit "$level"
