'{$IFDEF
"
'{$
'{$ENDIF
'{$ELSE
ASM
'{$
ENDASM
