; Fill the screen with stripes, then print a message.
	ORG	$8000
SCREEN:	EQU	$4000
	
START:	LD	HL,SCREEN
	LD	DE,SCREEN+1
	LD	BC,6143
	LD	(HL),%10101010	; stripes
	LDIR	
	LD	IX,MSG
LOOP:	LD	A,(IX+0)
	AND	A
	JR	Z,DONE	; a zero ends the text
	CALL	PRINT
	INC	IX
	JR	LOOP
DONE:	RET	
	
PRINT:; Print the character in A through the ROM.
	PUSH	AF
	RST	$10
	POP	AF
	RET	
	
MSG:	DB	"Hello, world!",13,0
SIZE:	EQU	$-MSG
TABLE:	DW	START,LOOP,$FFFF
	DW	%0000000100000000,2*3+1000/10
	DB	%00000001,$02,SIZEMOD256
	DS	256
	END	
