# Prints what the build made: the size of ZENTOR.COM and its string space.
file(SIZE "${COM}" size)
message("ZENTOR.COM: ${size} bytes; string space ${STRING_SPACE} bytes")
