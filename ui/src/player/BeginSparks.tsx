// The sparks, painted beneath the Begin button about the Begin area's centre.
import type { BeginSpark } from "./beginSparks";

export default function BeginSparks({ particles }: { particles: BeginSpark[] }) {
  return (
    <div className="begin-sparks" aria-hidden="true">
      {particles.map((s) => (
        <div
          key={s.id}
          className="begin-spark"
          style={{
            left: s.x - s.size / 2,
            top: s.y - s.size / 2,
            width: s.size,
            height: s.size,
            background: `radial-gradient(circle, hsla(${s.hue}, 70%, 65%, ${s.opacity}) 0%, hsla(${s.hue}, 60%, 50%, ${s.opacity * 0.4}) 60%, transparent 100%)`,
            boxShadow: `0 0 ${2 * s.size}px hsla(${s.hue}, 70%, 55%, ${s.opacity * 0.4})`,
          }}
        />
      ))}
    </div>
  );
}
