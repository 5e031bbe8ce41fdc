' Found as seed 121665: W twice, then work registers that the loads of W would overwrite, was
' refused with error 10 though __PARAM5 was free. W now waits in __PARAM5.
' @expect V1 = 5
' @expect V2 = 251
' @expect V3 = 239
' @expect V4 = 200
DEVICE SX52, OSCHS3
FREQ 50_000_000
v1 VAR BYTE
v2 VAR BYTE
v3 VAR BYTE
v4 VAR BYTE
Rt0 SUB 4
PROGRAM Start
SUB Rt0
  v1 = __PARAM1
  v2 = __PARAM2
  v3 = __PARAM3
  v4 = __PARAM4
ENDSUB
Start:
  __PARAM1 = 17
  __PARAM2 = 200
  W = 5
  Rt0 W, -W, -__PARAM1, __PARAM2
Done:
  END
