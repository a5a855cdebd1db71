#!/bin/sh
# strip as Debian's packaging tools do for programs: the debugging symbols, and the sections that
# only name the compiler (.comment) or carry notes nobody reads at run time (.note).
exec strip --remove-section=.comment --remove-section=.note "$@"
