' hello.bas: the smallest complete program. It sets up an SX28 with its pin RB.0 as an
' output, clears the RAM and parks in the END loop.
DEVICE SX28, OSC4MHZ
FREQ 4_000_000

led     PIN RB.0 OUTPUT

PROGRAM Start

Start:
  END
