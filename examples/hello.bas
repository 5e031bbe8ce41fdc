' hello.bas: the smallest program, a comment and a label.
' (Statements are added to this example as the compiler grows.)

Start:
