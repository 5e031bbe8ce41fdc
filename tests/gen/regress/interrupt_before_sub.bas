' Found as seed 11: with a SUB declared before INTERRUPT the handler and the SUB's jump-table
' entry both stood at address 0. Declared after the handler, the SUB is called and returns.
' @set VB0 = 200
' @expect VB0 = 7
DEVICE SX52, OSCHS3
FREQ 50_000_000
vb0 VAR BYTE
iv1 VAR BYTE
INTERRUPT 50000
  iv1 = 9
  RETURNINT
Rt0 SUB 2, 2
PROGRAM Start
SUB Rt0
  vb0 = __PARAM2
ENDSUB
Start:
  Rt0 1, 7
  Rt0 3, 7
Done:
  END
