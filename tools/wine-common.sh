# Sourced by the scripts that start Wine: every start goes through "${wine[@]}" (or
# "${fixed_layout[@]}" before wineboot), never a bare wine.
#
# Windows programs find the shared user data at 0x7ffe0000, which Wine maps as a program starts.
# Debian's Wine 8 has no preloader to keep that address free: its loader sits at 0x7d000000 and,
# with the address space laid out at random, the system starts the loader's heap anywhere up to
# about a gigabyte above it, now and then right on that address, and the program never starts
# ("failed to map the shared user data", about one start in 2,400). Without address randomisation
# the heap starts right after the loader, far below it. Wine's processes pass that on to their
# children.
fixed_layout=(setarch "$(uname -m)" -R)
wine=("${fixed_layout[@]}" wine)
