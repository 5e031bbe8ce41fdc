' counter.bas: a counter that calls a subroutine.
' Bump adds its argument to count; the main loop calls it until count reaches 10.
DEVICE SX28, OSC4MHZ
FREQ 4_000_000

count   VAR BYTE
stepBy  VAR BYTE

Bump    SUB 1           ' takes one argument byte: how much to add

PROGRAM Start

Start:
  count = 0
  stepBy = 2
Again:
  Bump stepBy
  \ CJB count,#10,@Again
Done:
  END

SUB Bump
  \ MOV W,__PARAM1
  \ ADD count,W
ENDSUB
