program orden;
{ Asks TDbf (Free Pascal FCL) in which order it sorts character keys for a
  language driver. Writes a one-field table (K, C(width)) with one row per key
  of the input file, lets TDbf build a tag on K, walks the tag and prints the
  keys in tag order.
  usage: orden LANG KEYS.txt WORKDIR [reverse]
    LANG      language driver byte in hex (59 = Spanish ANSI)
    KEYS.txt  one key per line, each byte as two hex digits (all keys of one width)
    reverse   write the rows in reverse order (keys that TDbf finds equal then
              swap places between the two runs; it keeps equal keys in record order)
  output: one line per row in tag order: the key in hex }
{$mode objfpc}{$H+}
uses SysUtils, Classes, db, dbf;

var
  Keys: TStringList;
  Lang, Width, I, J, N: Integer;
  Dir, Line: string;
  Raw: array of RawByteString;
  F: File;
  Hdr: array[0..31] of Byte;
  Fld: array[0..31] of Byte;
  B: Byte;
  Rec: RawByteString;
  T: TDbf;
  Reverse: Boolean;

function HexToBytes(const S: string): RawByteString;
var K: Integer;
begin
  SetLength(Result, Length(S) div 2);
  for K := 1 to Length(S) div 2 do
    Result[K] := Chr(StrToInt('$' + Copy(S, 2 * K - 1, 2)));
end;

function BytesToHex(const S: RawByteString): string;
var K: Integer;
begin
  Result := '';
  for K := 1 to Length(S) do
    Result := Result + IntToHex(Ord(S[K]), 2);
end;

begin
  if ParamCount < 3 then begin WriteLn('usage: orden LANG KEYS.txt WORKDIR [reverse]'); Halt(2); end;
  Lang := StrToInt('$' + ParamStr(1));
  Dir := IncludeTrailingPathDelimiter(ParamStr(3));
  Reverse := (ParamCount >= 4) and (ParamStr(4) = 'reverse');
  ForceDirectories(Dir);
  DeleteFile(Dir + 'cola.dbf'); DeleteFile(Dir + 'cola.mdx');
  Keys := TStringList.Create;
  Keys.LoadFromFile(ParamStr(2));
  N := 0;
  SetLength(Raw, Keys.Count);
  for I := 0 to Keys.Count - 1 do
  begin
    Line := Trim(Keys[I]);
    if Line = '' then Continue;
    Raw[N] := HexToBytes(Line);
    Inc(N);
  end;
  SetLength(Raw, N);
  if Reverse then
    for I := 0 to N div 2 - 1 do
    begin
      Rec := Raw[I]; Raw[I] := Raw[N - 1 - I]; Raw[N - 1 - I] := Rec;
    end;
  Width := Length(Raw[0]);

  { The table is written byte by byte so that no code-page conversion touches the keys. }
  FillChar(Hdr, SizeOf(Hdr), 0);
  Hdr[0] := $03; Hdr[1] := 126; Hdr[2] := 12; Hdr[3] := 12;
  Hdr[4] := N and $FF; Hdr[5] := (N shr 8) and $FF;
  Hdr[8] := 65; Hdr[9] := 0;                       { 32 + 32 + 1 }
  Hdr[10] := (Width + 1) and $FF; Hdr[11] := (Width + 1) shr 8;
  Hdr[29] := Lang;
  FillChar(Fld, SizeOf(Fld), 0);
  Fld[0] := Ord('K'); Fld[11] := Ord('C'); Fld[16] := Width;
  AssignFile(F, Dir + 'cola.dbf');
  Rewrite(F, 1);
  BlockWrite(F, Hdr, 32);
  BlockWrite(F, Fld, 32);
  B := $0D; BlockWrite(F, B, 1);
  for I := 0 to N - 1 do
  begin
    Rec := ' ' + Raw[I];
    BlockWrite(F, Rec[1], Length(Rec));
  end;
  B := $1A; BlockWrite(F, B, 1);
  CloseFile(F);

  T := TDbf.Create(nil);
  try
    T.FilePathFull := Dir;
    T.TableName := 'cola.dbf';
    T.Exclusive := True;
    T.Open;
    T.AddIndex('K', 'K', []);
    T.IndexName := 'K';
    T.First;
    J := 0;
    while not T.EOF do
    begin
      if (T.PhysicalRecNo < 1) or (T.PhysicalRecNo > N) then
      begin
        WriteLn(StdErr, 'record number out of range: ', T.PhysicalRecNo); Halt(1);
      end;
      WriteLn(BytesToHex(Raw[T.PhysicalRecNo - 1]));
      Inc(J);
      T.Next;
    end;
    T.Close;
  finally
    T.Free;
  end;
  if J <> N then begin WriteLn(StdErr, 'tag has ', J, ' keys, table ', N); Halt(1); end;
end.
