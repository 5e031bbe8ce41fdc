' seed 77362
' @set VA1(0) = 55
' @set VA1(1) = 0
' @set VA1(2) = 254
' @set VA1(3) = 0
' @set VA1(4) = 50
' @set VA1(5) = 128
' @set VA1(6) = 125
' @set VA1(7) = 254
' @set VA1(8) = 254
' @set VA1(9) = 1
' @set VA1(10) = 255
' @set VA1(11) = 128
' @set VA1(12) = 1
' @set VA1(13) = 2
' @set VA1(14) = 2
' @set VA1(15) = 84
' @set VA1(16) = 187
' @expect VA1(0) = 55
' @expect VA1(1) = 0
' @expect VA1(2) = 254
' @expect VA1(3) = 0
' @expect VA1(4) = 50
' @expect VA1(5) = 128
' @expect VA1(6) = 125
' @expect VA1(7) = 254
' @expect VA1(8) = 254
' @expect VA1(9) = 1
' @expect VA1(10) = 255
' @expect VA1(11) = 128
' @expect VA1(12) = 1
' @expect VA1(13) = 2
' @expect VA1(14) = 2
' @expect VA1(15) = 84
' @expect VA1(16) = 187
DEVICE SX28, OSC4MHZ, TURBO
FREQ 4_000_000
va1 VAR BYTE(17)
PROGRAM Start
Start:
  W = 0
  va1(14).0 = -W
Done:
  END
