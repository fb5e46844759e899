# Joins the hard-wrapped lines of a plain-text licence into one line per paragraph, so that
# the installer's licence page wraps the text at its own width instead of breaking every line
# a second time. Paragraphs stay apart by a blank line; lines indented by 8 or more (the
# centred titles) keep lines of their own. Words are not changed.
function flush() { if (para != "") print para; para = "" }
/^[ \t]*$/ { flush(); if (!blank) print ""; blank = 1; next }
{
  blank = 0
  centred = match($0, /^        /)
  line = $0
  sub(/^[ \t]+/, "", line)
  sub(/[ \t]+$/, "", line)
  if (centred) { flush(); print line; next }
  para = (para == "") ? line : para " " line
}
END { flush() }
