#!/usr/bin/env python3
"""Width table of a proportional font for a printer description.

Reads the character widths of an AFM (Adobe font metrics) file and prints
them as the brace-enclosed table of a .prt description: one width per
character code, in dots of 1/300 inch at the given point size.

    afm-widths.py FILE.afm POINTS [128|256]

128 values cover ASCII; 256 add the ISO 8859-1 upper half. Control codes
(0-31, 127-159) get 0. A glyph that the AFM file lacks gets 0 and is named
on standard error. Python 3 standard library only.
"""
import sys

ASCII = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle "
    "parenleft parenright asterisk plus comma hyphen period slash "
    "zero one two three four five six seven eight nine colon semicolon "
    "less equal greater question at "
    "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
    "bracketleft backslash bracketright asciicircum underscore grave "
    "a b c d e f g h i j k l m n o p q r s t u v w x y z "
    "braceleft bar braceright asciitilde"
).split()

LATIN1 = (
    "space exclamdown cent sterling currency yen brokenbar section "
    "dieresis copyright ordfeminine guillemotleft logicalnot hyphen registered macron "
    "degree plusminus twosuperior threesuperior acute mu paragraph periodcentered "
    "cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown "
    "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla "
    "Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis "
    "Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply "
    "Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls "
    "agrave aacute acircumflex atilde adieresis aring ae ccedilla "
    "egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis "
    "eth ntilde ograve oacute ocircumflex otilde odieresis divide "
    "oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis"
).split()

assert len(ASCII) == 95 and len(LATIN1) == 96


def glyph_widths(path):
    """Glyph name -> advance width in 1/1000 em, from the CharMetrics."""
    widths = {}
    in_metrics = False
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("StartCharMetrics"):
                in_metrics = True
            elif line.startswith("EndCharMetrics"):
                break
            elif in_metrics:
                fields = dict(
                    part.strip().split(None, 1)
                    for part in line.split(";")
                    if len(part.strip().split(None, 1)) == 2
                )
                if "N" in fields and "WX" in fields:
                    widths[fields["N"]] = float(fields["WX"])
    return widths


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] not in ("128", "256")):
        sys.stderr.write(__doc__)
        return 2
    widths = glyph_widths(argv[1])
    points = float(argv[2])
    count = int(argv[3]) if len(argv) == 4 else 128
    names = [None] * 32 + ASCII + [None] * 33 + LATIN1
    table = []
    for code in range(count):
        name = names[code]
        if name is None:
            table.append(0)
        elif name not in widths:
            sys.stderr.write("no glyph %s for code %d\n" % (name, code))
            table.append(0)
        else:
            # 1/1000 em -> dots at 300 dpi, rounded half up.
            table.append(int(widths[name] * points * 300 / 72 / 1000 + 0.5))
    # The layout pendrel itself writes: 25 values a line.
    out = "{"
    for i, w in enumerate(table):
        out += str(w)
        if (i + 1) % 25 == 0:
            out += "\n "
        elif i + 1 < len(table):
            out += " "
    sys.stdout.write(out + "}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
