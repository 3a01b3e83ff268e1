// A track's body made a blob piece by piece as its bytes arrive. A blob made of a whole 26.7 MB
// body at once (response.blob()) copies all of it in one step of the page's only thread, a
// frame of over 100 ms; a blob of blobs copies nothing more, so each piece's copy falls in the
// frame its bytes came in.

/** Bytes gathered before they are made a piece: a few ms of copying each. */
export const PIECE_BYTES = 1 << 20;

/** The stream's bytes as one blob of `type`; rejects as the stream does (an aborted fetch). */
export async function blobInPieces(
  body: ReadableStream<Uint8Array<ArrayBuffer>>,
  type: string,
  pieceBytes = PIECE_BYTES,
): Promise<Blob> {
  const reader = body.getReader();
  const pieces: Blob[] = [];
  let pending: Uint8Array<ArrayBuffer>[] = [];
  let pendingBytes = 0;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    pending.push(value);
    pendingBytes += value.byteLength;
    if (pendingBytes >= pieceBytes) {
      pieces.push(new Blob(pending));
      pending = [];
      pendingBytes = 0;
    }
  }
  if (pending.length > 0) pieces.push(new Blob(pending));
  return new Blob(pieces, { type });
}
